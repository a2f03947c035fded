// The game in a window: SDL2 opens a resizable landscape window with a GL 3.3 core context (or
// GLES 3.0 with TOBBIN_GLES=1, the phones' dialect), feeds keys, the mouse (as pointer 0) and
// fingers (as pointers from 1) to the input layer, runs one frame of the runtime per displayed
// frame and swaps. With --screenshot it renders a fixed number of frames of exactly 1/60 s and
// writes the last one to a PNG. With --stats (or after F3) the window's title shows the frame
// rate and the renderer's draw calls, and standard error has them once a second.
//
// A phone's life: SDL's application events send the game to the background (the level pauses,
// sound stops, saved progress is put on disk, nothing is drawn until it is in front again) and
// warn of low memory (caches that can be rebuilt are dropped). The screen's density (phones only,
// or TOBBIN_SCREEN_DPI) and its safe area (TOBBIN_SAFE_AREA="left,top,right,bottom" in pixels)
// go to the UI, which scales with them and keeps its controls out of the hidden margins.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppLife.h"
#include "app/AppOptions.h"
#include "app/Console.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/render/Png.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

// "left,top,right,bottom" in pixels; nullopt (reported) when it cannot be read.
std::optional<ScreenInsets> parseInsets(const char* text) {
    float l = 0, t = 0, r = 0, b = 0;
    char end = 0;
    if (std::sscanf(text, "%f,%f,%f,%f%c", &l, &t, &r, &b, &end) != 4) {
        Log::warning(str("TOBBIN_SAFE_AREA '", text, "' is not left,top,right,bottom in pixels; left out"));
        return std::nullopt;
    }
    return ScreenInsets{l, r, t, b};
}

class Window {
public:
    ~Window() {
        Graphics::stopDevice();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }

    // Whether the game plays sound when in front: the life events stop it and bring it back.
    void setSound(bool sound) { life_ = AppLife(sound); }

    bool open(const AppOptions& options) {
        // A GLES-only build has no desktop GL: SDL makes its context through EGL and libGLESv2.
        if (Graphics::glesOnly()) SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            Log::warning(str("no video here: ", SDL_GetError()));
            return false;
        }
        const char* es = std::getenv("TOBBIN_GLES");
        gles_ = Graphics::glesOnly() || (es && std::strcmp(es, "1") == 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow("Tobbin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                   options.height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            Log::warning(str("the window cannot be opened: ", SDL_GetError()));
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            Log::warning(str("no GL ", gles_ ? "ES 3.0" : "3.3 core", " context: ", SDL_GetError()));
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Frames at the display's rate; a screenshot run goes as fast as it can.
        SDL_GL_SetSwapInterval(options.screenshot ? 0 : 1);
        if (!Graphics::startDevice(gles_)) return false;
        if (const char* area = std::getenv("TOBBIN_SAFE_AREA"); area && *area) insets_ = parseInsets(area);
        resized();
        return true;
    }

    static void sayQuality() {
        QualityLevel level = Graphics::qualityLevel();
        std::cerr << "tobbin: render quality: " << Graphics::renderQuality().describe()
                  << (level == QualityLevel::Auto
                          ? std::string(" (TOBBIN_MSAA and TOBBIN_SHADOWS change it)")
                          : str(" (the settings ask for ", qualityLevelName(level), ")"))
                  << "\n";
    }

    // Runs until the game quits (or the screenshot is written). Returns the exit code.
    int run(const AppOptions& options) {
        Uint64 last = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        int frames = 0;
        bool sleepless = false;
        // TOBBIN_FRAME_STATS=1 logs the time of the frames after a warm-up (the benchmark reads it).
        const char* statsEnv = std::getenv("TOBBIN_FRAME_STATS");
        bool stats = statsEnv && std::strcmp(statsEnv, "1") == 0;
        double measured = 0.0, worst = 0.0;
        int counted = 0;
        Console console;
        console.appEvent = [this](std::string_view what) -> std::string {
            // Through SDL's own queue, as the system's events come; handled before the answer.
            auto push = [](Uint32 type) {
                SDL_Event e{};
                e.type = type;
                SDL_PushEvent(&e);
            };
            if (what == "background") {
                push(SDL_APP_WILLENTERBACKGROUND), push(SDL_APP_DIDENTERBACKGROUND);
            } else if (what == "foreground") {
                push(SDL_APP_WILLENTERFOREGROUND), push(SDL_APP_DIDENTERFOREGROUND);
            } else if (what == "lowmemory") {
                push(SDL_APP_LOWMEMORY);
            } else if (!what.empty()) {
                return "error: app background|foreground|lowmemory";
            }
            pollEvents();
            return life_.inBackground() ? "background" : "foreground";
        };
        console.screenshot = [](const std::string& file) -> std::string {
            // The picture is of a frame of its own: the last one drawn may already be swapped out.
            Runtime::get().frame(Console::kFrame);
            if (!writePng(file, Graphics::readPixels())) return "the screenshot cannot be written to " + file;
            return {};
        };
        showStats_ = options.stats;
        Uint64 statsSince = last;
        int statsFrames = 0;
        while (!Platform::quitRequested()) {
            pollEvents();
            if (options.console) {
                console.pumpAvailable(0, std::cout);
                if (console.quitRequested()) Platform::quit();
            }
            if (life_.inBackground()) {
                // Nothing is drawn behind another app (a phone may even have taken the surface);
                // the game waits for the system's word, and the frame clock starts again on return.
                SDL_WaitEventTimeout(nullptr, 50);
                last = SDL_GetPerformanceCounter();
                continue;
            }
            Uint64 now = SDL_GetPerformanceCounter();
            float dt = options.screenshot ? 1.0f / 60.0f
                                          : static_cast<float>(static_cast<double>(now - last) / frequency);
            last = now;
            Uint64 begin = SDL_GetPerformanceCounter();
            Runtime::get().frame(dt);
            ++frames;
            // Said where a player sees it, once the first scene has read the player's settings: a
            // slow picture on a machine without a GPU driver is explained.
            if (frames == 1) sayQuality();
            ++statsFrames;
            double statsSeconds = static_cast<double>(SDL_GetPerformanceCounter() - statsSince) / frequency;
            if (statsSeconds >= 1.0) {
                if (showStats_) reportStats(statsFrames / statsSeconds);
                statsSince = SDL_GetPerformanceCounter();
                statsFrames = 0;
            }
            if (stats && frames > 10) {
                glFinishForStats();
                double ms = static_cast<double>(SDL_GetPerformanceCounter() - begin) / frequency * 1000.0;
                measured += ms, worst = std::max(worst, ms), ++counted;
            }
            if (options.screenshot && frames >= options.frames) {
                if (stats && counted) {
                    std::fprintf(stderr, "frame stats: %d frames, mean %.3f ms, worst %.3f ms\n", counted,
                                 measured / counted, worst);
                }
                RgbaImage image = Graphics::readPixels();
                if (!writePng(*options.screenshot, image)) {
                    Log::error(str("the screenshot cannot be written to ", *options.screenshot));
                    return 1;
                }
                Log::info(str("screenshot of frame ", frames, " written to ", *options.screenshot));
                return 0;
            }
            SDL_GL_SwapWindow(window_);
            paceFrame(now, frequency);
            if (Platform::neverSleep() != sleepless) {
                sleepless = Platform::neverSleep();
                sleepless ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
            }
        }
        return 0;
    }

private:
    void reportStats(double fps) {
        RenderStats s = Graphics::lastStats();
        std::string text = str(static_cast<int>(fps * 10.0 + 0.5) / 10.0, " fps, ", s.drawCalls, " draw calls, ",
                               s.triangles, " triangles, ", s.visibleRenderers, " renderers seen");
        SDL_SetWindowTitle(window_, ("Tobbin - " + text).c_str());
        std::cerr << "tobbin: " << text << "\n";
    }

    void toggleStats() {
        showStats_ = !showStats_;
        if (!showStats_) SDL_SetWindowTitle(window_, "Tobbin");
        std::cerr << (showStats_ ? "tobbin: frame stats on (F3 hides them)\n" : "tobbin: frame stats off\n");
    }

    // Where the swap does not wait for the display (no vsync, as under Xvfb), waits out the rest
    // of the display's frame instead of drawing frames nobody sees at full CPU.
    void paceFrame(Uint64 frameStart, double frequency) {
        SDL_DisplayMode mode;
        int hz =
            SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        double budget = 1.0 / static_cast<double>(hz);
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
        if (spent < budget - 0.001) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }

    // The frame's GL work is queued; reading one pixel waits until it is done.
    static void glFinishForStats() { (void)Graphics::readPixel(0, 0); }

    void resized() {
        SDL_GetWindowSize(window_, &windowW_, &windowH_);
        SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
        Screen::setSize(drawableW_, drawableH_);
        Graphics::setDrawableSize(drawableW_, drawableH_);
        if (insets_) Screen::setInsets(*insets_);
        Screen::setDpi(screenDpi());
    }

    // The density the UI scales by: TOBBIN_SCREEN_DPI when set, a phone's own panel, otherwise
    // unknown (a desktop monitor's reported density is too often wrong to size controls by).
    float screenDpi() const {
        if (const char* forced = std::getenv("TOBBIN_SCREEN_DPI"); forced && *forced) {
            float dpi = std::strtof(forced, nullptr);
            if (dpi > 0.0f) return dpi;
            Log::warning(str("TOBBIN_SCREEN_DPI '", forced, "' is not a density; left out"));
            return 0.0f;
        }
        if (!Platform::isMobile()) return 0.0f;
        float diagonal = 0.0f;
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0) return 0.0f;
        // SDL speaks of window points; the UI of drawable pixels.
        return diagonal * static_cast<float>(drawableW_) / static_cast<float>(std::max(1, windowW_));
    }

    // Window points (top-left origin) to drawable pixels from the bottom-left corner.
    vec2 toScreen(float x, float y) const {
        float sx = static_cast<float>(drawableW_) / static_cast<float>(std::max(1, windowW_));
        float sy = static_cast<float>(drawableH_) / static_cast<float>(std::max(1, windowH_));
        return vec2(x * sx, (static_cast<float>(windowH_) - y) * sy);
    }

    int fingerPointer(SDL_FingerID finger, bool create) {
        auto it = fingers_.find(finger);
        if (it != fingers_.end()) return it->second;
        if (!create) return -1;
        int id = 1;
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (auto& [f, p] : fingers_)
                taken |= p == id;
            if (!taken) break;
        }
        fingers_[finger] = id;
        return id;
    }

    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                case SDL_APP_TERMINATING:
                    Platform::quit();
                    break;
                // A phone may kill the game at any moment once it is behind another app: the
                // will-enter event is the last one sure to come in time.
                case SDL_APP_WILLENTERBACKGROUND:
                case SDL_APP_DIDENTERBACKGROUND:
                    life_.enterBackground();
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    life_.enterForeground();
                    break;
                case SDL_APP_LOWMEMORY:
                    life_.lowMemory();
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.keysym.sym == SDLK_F3) {
                        if (e.type == SDL_KEYDOWN && !e.key.repeat) toggleStats();
                        break;
                    }
                    if (!e.key.repeat)
                        Input::pressKey(SDL_GetKeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry it
                    bool down = e.type == SDL_MOUSEBUTTONDOWN;
                    vec2 at = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        down ? Input::pointerDown(0, at) : Input::pointerUp(0, at);
                    } else {
                        int b = e.button.button == SDL_BUTTON_RIGHT    ? 1
                                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                       : 3;
                        Input::pressKey(Input::mouseKeyName(b), down);
                    }
                    break;
                }
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    Input::pointerMove(
                        0, toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                    Input::addMouseMotion(
                        vec2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)));
                    break;
                case SDL_MOUSEWHEEL:
                    Input::addMouseWheel(static_cast<float>(e.wheel.y));
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    vec2 at(e.tfinger.x * static_cast<float>(drawableW_),
                            (1.0f - e.tfinger.y) * static_cast<float>(drawableH_));
                    int id = fingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                    if (id < 0) break;
                    if (e.type == SDL_FINGERDOWN)
                        Input::pointerDown(id, at);
                    else if (e.type == SDL_FINGERMOTION)
                        Input::pointerMove(id, at);
                    else
                        Input::pointerUp(id, at), fingers_.erase(e.tfinger.fingerId);
                    break;
                }
                default:
                    break;
            }
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool gles_ = false;
    bool showStats_ = false;
    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
    std::map<SDL_FingerID, int> fingers_;
    std::optional<ScreenInsets> insets_;
    AppLife life_{false};
};

}  // namespace

std::optional<int> runWindow(const AppOptions& options) {
    Window window;
    if (!window.open(options)) return std::nullopt;
    if (!loadStartScene(options) && options.scene) {
        Log::error(str("scene '", *options.scene, "' cannot be loaded"));
        if (options.screenshot) return 1;
    }
    // Screenshots are taken in silence: they run on build machines with no one listening.
    if (!options.screenshot) Audio::setSilent(false);
    window.setSound(!options.screenshot);
    int code = window.run(options);
    Audio::shutdown();
    return code;
}

void useSystemDataFolder() {
    // Asked only when it is going to be used: SDL makes the folder it answers.
    const char* dataDir = std::getenv("TOBBIN_DATA_DIR");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if ((dataDir && *dataDir) || (xdg && xdg[0] == '/')) return;
    // Where the system keeps an app's own files: on a desktop ~/.local/share/tobbin, on a phone
    // the app's private storage.
    if (char* folder = SDL_GetPrefPath("", "tobbin")) {
        Store::setSystemFolder(folder);
        SDL_free(folder);
    }
}

}  // namespace tobbin

/*
 * Takes a screen over to another scene. leaveFor shows the loading dialog and starts Loading,
 * which waits loadingWait seconds, asks the runtime for the load and then resumes frame by frame
 * until that load is done. The load is shared through asyncLevelLoad, from which fixedUpdate fills
 * the progress bar. That pointer stays null until the first wait is over, so the bar does not move
 * before then.
 */
#include "game/flow/SceneLoading.h"

#include "game/flow/FlowChecks.h"
#include "platform/core/Registration.h"

namespace tobbin {

// The load in progress reads as a record (scene name, progress, done) on the console, and as
// null before a scene change starts. It is made by the screen, never by scene data.
TOBBIN_REGISTER(AsyncLoad) {
    t.field("sceneName", &AsyncLoad::sceneName);
    t.field("progress", &AsyncLoad::progress);
    t.field("isDone", &AsyncLoad::isDone);
    t.field("failed", &AsyncLoad::failed);
}

// Makes asyncLevelLoad usable as a registered field that can be read but not assigned. The
// specialization has to stand before the SceneLoading registration, which is the code that uses
// it.
template <>
struct FieldCodec<std::shared_ptr<AsyncLoad>> {
    static std::string kind() { return "scene load"; }
    static Value get(std::shared_ptr<AsyncLoad>& v) {
        if (!v) return {};
        return RecordValue{v.get(), &TypeInfo::of<AsyncLoad>()};
    }
    static void set(std::shared_ptr<AsyncLoad>&, const Value&) {
        throw std::invalid_argument("a scene load is started by the screen's buttons");
    }
    static void load(std::shared_ptr<AsyncLoad>& f, const DataNode& j, LoadContext& ctx) {
        if (!j.isNull()) ctx.fail("a scene load cannot be written in scene data; use null");
        f.reset();
    }
};

TOBBIN_REGISTER(SceneLoading) {
    t.field("clickSound", &SceneLoading::clickSound);
    t.field("myAudio", &SceneLoading::myAudio);
    t.field("LoadingDailog", &SceneLoading::LoadingDailog);
    t.field("LoadingFiller", &SceneLoading::LoadingFiller);
    t.field("asyncLevelLoad", &SceneLoading::asyncLevelLoad);
    t.op("Loading", &SceneLoading::startLoading);
}

void SceneLoading::takeAudio() {
    // A source already set on the field wins; only an empty field falls back to the one on this
    // object.
    if (!myAudio) myAudio = getComponent<AudioSource>();
}

void SceneLoading::click() {
    if (AudioSource* source = flow::need(*this, myAudio, "myAudio")) source->playOneShot(clickSound);
}

Sequence SceneLoading::Loading(std::string LevelName) {
    if (restoreTimeScale) Time::setTimeScale(1.0f);
    if (loadingWait > 0.0f) co_await waitSeconds(loadingWait);
    asyncLevelLoad = Runtime::get().loadSceneAsync(LevelName);
    // This run's own load: a second button press during the wait starts another one.
    std::shared_ptr<AsyncLoad> load = asyncLevelLoad;
    // The local pointer keeps this load alive and watched even when asyncLevelLoad has been
    // replaced by a newer one.
    while (!load->isDone)
        co_await nextFrame();
    if (load->failed) Log::error(str(describe(), ": the scene '", LevelName, "' could not be loaded"));
}

void SceneLoading::startLoading(std::string LevelName) {
    startSequence(Loading(std::move(LevelName)));
}

void SceneLoading::leaveFor(const std::string& sceneName) {
    // Without a dialog the scene still changes; only the loading screen is left out.
    if (Transform* dialog = flow::need(*this, LoadingDailog, "LoadingDailog"))
        dialog->gameObject().setActive(true);
    startLoading(sceneName);
}

void SceneLoading::fixedUpdate() {
    if (!asyncLevelLoad) return;
    if (Image* filler = LoadingFiller.tryGet()) {
        filler->fillAmount = asyncLevelLoad->progress;
    } else {
        Log::warning("Async not loaded!");
    }
}

}  // namespace tobbin

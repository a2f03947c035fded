#pragma once
// The game's life on a phone: the system sends it to the background at any moment (a call, the
// home button) and may kill it there without another word, and warns it when memory runs short.
// The window program turns SDL's application events into these calls; they hold no SDL, so tests
// can drive them in-process too.

namespace tobbin {

class AppLife {
public:
    // `sound`: whether the game plays sound when in front (the window's choice).
    explicit AppLife(bool sound) : sound_(sound) {}

    // Every active component that has an OnApplicationPause(bool) operation hears `true` (the
    // level pauses behind its pause panel), sound stops, and any write of saved progress still
    // waiting for the file is saved now: from here on the process may die and lose nothing.
    void enterBackground();
    // The game is in front again: OnApplicationPause(false), sound comes back. A paused level stays
    // paused, so the player finds the pause panel and resumes when ready.
    void enterForeground();
    // Memory is short: what can be made again from the game's own data is let go (the GPU copies
    // the last frame did not draw, the parsed template files), to come back when next needed.
    void lowMemory();

    bool inBackground() const { return background_; }

private:
    bool sound_;
    bool background_ = false;
};

}  // namespace tobbin

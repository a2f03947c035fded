#pragma once
// What every screen that leaves for another scene shares: the click sound, the loading screen with
// its progress bar, and the load itself. The menu screens wait 3 seconds on the loading screen
// before the load starts; the in-level UI starts it at once.

#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"

namespace tobbin {

class SceneLoading : public Component {
public:
    // The loading sequence for the named scene, for the caller to run.
    Sequence Loading(std::string LevelName);
    // The registered form of the above: runs it on this screen.
    void startLoading(std::string LevelName);
    // Plays the click once on myAudio.
    void click();
    // Shows the loading screen and starts the loading sequence for the named scene.
    void leaveFor(const std::string& sceneName);

    void fixedUpdate() override;

    AudioClipRef clickSound;
    Ref<AudioSource> myAudio;
    Ref<Transform> LoadingDailog;
    Ref<Image> LoadingFiller;
    std::shared_ptr<AsyncLoad> asyncLevelLoad;

protected:
    // Seconds on the loading screen before the load starts.
    float loadingWait = 3.0f;
    // The in-level UI puts the clock back to normal speed first: it may leave from the pause screen.
    bool restoreTimeScale = false;
    void takeAudio();
};

}  // namespace tobbin

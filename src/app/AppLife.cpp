#include "app/AppLife.h"

#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Value.h"
#include "platform/render/Graphics.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

void tellScene(bool paused) {
    std::vector<GameObject*> objects;
    Runtime::get().scene().forEachObject([&](GameObject& o) { objects.push_back(&o); });
    // A receiver may switch objects on or off; each object is asked as it is when its turn comes.
    for (GameObject* o : objects) {
        if (o->activeInHierarchy()) o->sendMessage("OnApplicationPause", Value(paused));
    }
}

}  // namespace

void AppLife::enterBackground() {
    if (background_) return;
    background_ = true;
    tellScene(true);
    Audio::setSilent(true);
    Store& store = Store::shared();
    if (store.pendingWrites() > 0 && !store.savePending()) {
        Log::warning(str("in the background with ", store.pendingWrites(),
                         " writes of saved progress still waiting for ", store.file().string()));
    }
    Log::info("app: in the background; paused, sound off, progress on disk");
}

void AppLife::enterForeground() {
    if (!background_) return;
    background_ = false;
    if (sound_) Audio::setSilent(false);
    tellScene(false);
    Log::info("app: in front again");
}

void AppLife::lowMemory() {
    // Between frames, so no template is being built from its parsed file right now.
    SceneLoader::clearCache();
    Log::warning(str("app: memory is short; let go of ", Graphics::dropCaches(), " and the parsed templates"));
}

}  // namespace tobbin

#pragma once

// Connects the scene graph's two sound seams to the audio manager: node controllers preload
// and release their packages' effects through it (ZPEffectPreloader), and touch nodes play
// their tap sound through it (NodeTouch::setEffectPlayer). The app's audio set-up calls
// install() once; the scene graph sits above audio, so the connection is made from here.
class ZPAudioSceneHooks {
public:
    // Main thread. Installing again replaces the earlier hooks.
    static void install();
    static void uninstall();
};

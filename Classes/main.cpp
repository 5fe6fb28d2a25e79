// The program: the game's application object exists before main runs; main hands the
// process to the host's application loop with the application controller as its delegate.
#include <memory>

#include "App/AppController.h"
#include "App/AppDelegate.h"
#include "Audio/AudioEngine.h"
#include "Audio/SimpleAudioEngine.h"
#include "Platform/Host/HostApplication.h"

namespace {
AppDelegate s_sharedApplication;
}

int main(int argc, char** argv)
{
    const int exitCode = zhost::HostApplication::main(argc, argv, std::make_unique<AppController>());
    // The sound engines close their audio devices before the process ends: an output that
    // writes a file (a window's --audio-wave) finishes its header only when its device closes.
    zsound::SimpleAudioEngine::end();
    zcore::experimental::AudioEngine::end();
    return exitCode;
}

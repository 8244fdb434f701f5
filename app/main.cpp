// The program body: the initialisation of every unit, the single-instance test, the
// interactive mark, then the start routine.

#include "app/first_window_probe.h"
#include "app/instance_activation.h"
#include "app/runtime_folder.h"
#include "app/start_application.h"
#include "app/termination_signals.h"
#include "core/context/gui_mode.h"
#include "platform/base/exception.h"
#include "platform/base/instance_block.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace zentra;
    ProvideRuntimeFolder();
    QApplication application(argc, argv);
    ReportFirstWindowWhenAsked();

    // One instance per executable path. The block's window id is the process id: the
    // socket derived from the block name is what reaches the running instance's window.
    InstanceBlock block;
    try {
        if (block.CheckPreviousInstance(QCoreApplication::applicationFilePath(),
                                        uint32_t(QCoreApplication::applicationPid()), 1)) {
            // A refused start ends either way; one that could not hand over says why, so
            // that a start which seems to do nothing is explained.
            if (!RequestActivation(ActivationSocketName(block.Name())))
                std::fprintf(stderr, "zentra: %s already runs for this user and did not answer; this start ends\n",
                             QCoreApplication::applicationFilePath().toLocal8Bit().constData());
            return 0;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "zentra: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    // The end on termination signals is in place before the instance can be reached, so
    // a request to end that follows at once still ends the program normally.
    QuitOnTerminationSignals();
    InstanceActivationServer activation;
    activation.Listen(ActivationSocketName(block.Name()));

    SetGuiMode(true);
    try {
        return StartApplication(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentra: %s\n", e.what());
        return 1;
    }
}

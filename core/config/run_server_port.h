#pragma once
// The port this process hosts its applications on in place of the installation's: a headless
// run beside a running client of the same installation hosts on a port of its own rather than
// on the one that client holds. Kept on the process: `process.State<RunServerPort>()`; empty:
// the installation's port. Never written back to the installation's registry.

#include <QString>

namespace zentra {

struct RunServerPort {
    QString Port;
};

}  // namespace zentra

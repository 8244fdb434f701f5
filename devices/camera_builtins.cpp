/*
 * Opens the camera window for scripts and lets a script set up the window while it shows. The
 * command and the function OpenCameraForm share one routine, which waits in the window's modal
 * loop; the command drops the "1" or "0" the function returns. SetCameraProp finds its window
 * through CameraWindow::Current(), so it depends on that routine being under way. An Exception
 * from preparing the series or from setting a pair is thrown again as EScriptError with the same
 * message.
 */
#include "devices/camera_builtins.h"

#include "platform/format/number_text.h"
#include "script/builtin_signature.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QApplication>

#include <algorithm>

namespace zentra::devices {

QString OpenCameraForm(const CameraWiring& wiring, const QStringList& args, TZThread* session)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EScriptError(QStringLiteral("OpenCameraForm needs a screen: the camera window opens on a client"));
    const std::shared_ptr<CameraProvider> provider = wiring.provider();
    CameraWindow window(*provider, wiring.host(session), QApplication::activeWindow());
    // The mode is argument 0, so the values start at 1. Padding to nine makes values[0] valid even
    // when the script gives the mode alone: two arguments yield one value and eight empty ones.
    QStringList values = args.mid(1, 9);
    while (values.size() < 9)
        values << QString();
    try {
        window.Prepare(args.value(0), values);
    } catch (const Exception& fault) {
        throw EScriptError(fault.message());
    }
    // Has to stand before setupCamera, whose form code runs SetCameraProp and needs a current
    // window by then.
    const CurrentCameraWindow current(window);
    if (wiring.setupCamera)
        wiring.setupCamera(values[0], session);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    if (wiring.opened)
        wiring.opened(window);
    const int result = window.exec();
    // Handles the events still queued at the end of the dialog while the window and its provider
    // are alive; both go at the return.
    QCoreApplication::processEvents();
    return result == QDialog::Rejected ? QStringLiteral("0") : QStringLiteral("1");
}

void RegisterCameraBuiltins(ScriptEngine& engine, CameraWiring wiring)
{
    // The handlers outlive this call, so they share ownership of one wiring.
    auto shared = std::make_shared<CameraWiring>(std::move(wiring));
    engine.functions().add(QStringLiteral("OpenCameraForm"),
                           UpTo(Signature{ArgKind::Text}, ArgKind::Text, 9).Returns(ArgKind::Text),
                           [shared](FunctionCall& call) {
                               call.result = OpenCameraForm(*shared, call.args.texts(0, call.count), call.session);
                           });
    engine.commands().add(
        QStringLiteral("OpenCameraForm"), UpTo(Signature{ArgKind::Text}, ArgKind::Text, 9),
        [shared](CommandCall& call) { OpenCameraForm(*shared, call.args.texts(0, call.count), call.session); });
    engine.commands().add(
        QStringLiteral("SetCameraProp"), Signature{ArgKind::Whole, ArgKind::Text, ArgKind::Text},
        [](CommandCall& call) {
            CameraWindow* window = CameraWindow::Current();
            if (!window)
                throw EScriptError(
                    QStringLiteral("SetCameraProp sets up the camera window OpenCameraForm shows; none is open"));
            qint64 pair = 0;
            TryStrToInt64(call.args.at(0), pair);
            QStringList choices = call.args.at(2).split(u',', Qt::SkipEmptyParts);
            for (QString& choice : choices)
                choice = choice.trimmed();
            try {
                // Clamped before narrowing to int, so a huge number cannot wrap into a valid pair:
                // 4294967297 would become 1, but is held at 1000 and refused by SetProp.
                window->Panel().SetProp(int(std::clamp<qint64>(pair, -1, 1000)), call.args.at(1), choices);
            } catch (const Exception& fault) {
                throw EScriptError(fault.message());
            }
        });
}

}  // namespace zentra::devices

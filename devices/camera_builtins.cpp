#include "devices/camera_builtins.h"

#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QApplication>

namespace zentra::devices {

QString OpenCameraForm(const CameraWiring& wiring, const QStringList& args, TZThread* session)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EScriptError(QStringLiteral("OpenCameraForm needs a screen: the camera window opens on a client"));
    const std::shared_ptr<CameraProvider> provider = wiring.provider();
    CameraWindow window(*provider, wiring.host(session), QApplication::activeWindow());
    QStringList values = args.mid(1, 9);
    while (values.size() < 9)
        values << QString();
    try {
        window.Prepare(args.value(0), values);
    } catch (const Exception& fault) {
        throw EScriptError(fault.message());
    }
    if (wiring.setupCamera)
        wiring.setupCamera(values[0], session);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    if (wiring.opened)
        wiring.opened(window);
    const int result = window.exec();
    QCoreApplication::processEvents();
    return result == QDialog::Rejected ? QStringLiteral("0") : QStringLiteral("1");
}

void RegisterCameraBuiltins(ScriptEngine& engine, CameraWiring wiring)
{
    auto shared = std::make_shared<CameraWiring>(std::move(wiring));
    engine.functions().add(QStringLiteral("OpenCameraForm"), Signature{}.Rest(ArgKind::Text).Returns(ArgKind::Text),
                           [shared](FunctionCall& call) {
                               call.result = OpenCameraForm(*shared, call.args.texts(0, call.count), call.session);
                           });
    engine.commands().add(
        QStringLiteral("OpenCameraForm"), Signature{}.Rest(ArgKind::Text),
        [shared](CommandCall& call) { OpenCameraForm(*shared, call.args.texts(0, call.count), call.session); });
}

}  // namespace zentra::devices

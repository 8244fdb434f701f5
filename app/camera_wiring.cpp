#include "app/camera_wiring.h"

#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "core/context/zthread.h"
#include "devices/camera_builtins.h"
#include "devices/camera_frame.h"
#include "devices/qt_camera.h"
#include "devices/simulated_camera.h"
#include "documents/document_client.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/base/path_resolver.h"
#include "platform/db/dataset.h"
#include "script/engine.h"
#include "script/lexer.h"
#include "storage/resources/project_folders.h"

namespace zentra {

void RegisterCamera(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    devices::CameraWiring wiring;
    // The machine's cameras when the media module sees one, asked at each opening (a camera
    // plugged in later is found); else one simulated camera for the process.
    auto simulated = std::make_shared<devices::SimulatedCamera>();
    wiring.provider = [simulated]() -> std::shared_ptr<devices::CameraProvider> {
        if (devices::HasQtCamera())
            return std::make_shared<devices::QtCameraProvider>();
        return simulated;
    };
    wiring.host = [&appl](TZThread* session) {
        TZThread* main = appl.MainContext ? appl.MainContext : session;
        devices::CameraWindowHost host;
        host.series.session = main;
        // The folder the document store takes the pictures from.
        if (main)
            host.series.resourcesFolder = ResolvePath(ResourceFolderOf(*main));
        // The day is the record number of the calling form's current row; the item, the
        // column the script names, less one.
        host.series.callingRecord = [](const QString& address, const QString& column) {
            devices::CameraSeriesHost::CallingRecord calling;
            TDForm* form = FormAt(address);
            db::Dataset* rows = form && !form->DataGroups().empty() ? form->DataGroups().front()->MainRows() : nullptr;
            calling.day = QString::number(rows ? rows->recNo() : 0);
            bool given = false;
            const int chosen = column.trimmed().toInt(&given);
            calling.column = given ? chosen : 1;
            return calling;
        };
        host.series.storeDocument = [main](const QString& table, const QString& key, const QString& file,
                                           const QString& description, const QString& type) {
            return InsertDocumentToServer(table, key, file, description, QString(), type, *main);
        };
        host.showMessage = [&appl](const QString& text) {
            appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        };
        return host;
    };
    wiring.setupCamera = [](const QString& address, TZThread*) {
        if (TDForm* form = FormAt(address)) {
            Arguments arguments;
            arguments[0] = address;
            form->FireFormEvent(QStringLiteral("Form_SetupCamera"), 1, arguments);
        }
    };
    // The camera element of forms works on the same devices and files its pictures alike.
    devices::RegisterCameraElement(forms, {wiring.provider, wiring.host});
    devices::RegisterCameraBuiltins(engine, std::move(wiring));
}

}  // namespace zentra

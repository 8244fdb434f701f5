#include "builtins/forms/desktop_builtins.h"

#include "builtins/builtin_ports.h"
#include "builtins/data/coded_numbers.h"
#include "builtins/forms/form_access.h"
#include "builtins/system/ini_files.h"
#include "builtins/system/os_builtins.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/hook_ports.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/property_bridge.h"
#include "script/script_error.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace zentra {

namespace {

void openWithShell(const QString& target)
{
    if (target.isEmpty())
        return;
    if (const BuiltinPorts& ports = Ports(); ports.OpenWithShell)
        ports.OpenWithShell(target);
}

// The file-open dialog starting in the folder; empty when nothing was chosen.
QString chooseFile(const QString& folder)
{
    TOpenDialog dialog(Application());
    dialog.SetInitialDir(folder);
    return dialog.Execute() ? dialog.FileName() : QString();
}

// The properties GetInfo and SetInfo know, by exact name; others do nothing.
const QStringList kInfoProperties{"Tag",   "Visible", "Width", "Height", "Left",        "Top",          "Hint",
                                  "Color", "Name",    "Align", "Size",   "ButtonWidth", "ButtonHeight", "Caption",
                                  "Pen",   "Brush",   "Font",  "ComStr", "Res"};

// The application object's answers for the calling session; "Menu" is the menu file the
// user's menu is read from, and "UseAnalLog" the engine's setting of that name, a whole number.
QString applicationInfo(const FunctionCall& call, const QString& property)
{
    const TZThread* session = call.session;
    if (property == u"Resource")
        return session && session->Application ? session->Application->ResourceFolder : QString();
    if (property == u"UserName")
        return session ? session->UserName : QString();
    if (property == u"Menu") {
        const BuiltinPorts& ports = Ports();
        return ports.UserMenuFileName ? ports.UserMenuFileName() : QString();
    }
    const ScriptEngine& engine = call.engine;
    if (property == u"UseAnalLog")
        return QString::number(engine.host().Setting(property));
    return QString();
}

QStringList wordDocuments(const QString& folder, const QString& mask)
{
    return QDir(folder).entryList({mask}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

}  // namespace

QStringList DistillDirectory(const QString& sourceFolder, const QString& mask, const QString& outputFolder)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        throw EScriptError(QStringLiteral("DistillDirectory: turning Word documents into PDF needs LibreOffice "
                                          "(the program soffice, Debian package libreoffice-writer-nogui), "
                                          "which is not installed"));
    if (!QDir(outputFolder).exists())
        throw EScriptError(QStringLiteral("DistillDirectory: the output folder %1 does not exist").arg(outputFolder));
    QStringList written;
    for (const QString& name : wordDocuments(sourceFolder, mask)) {
        // LibreOffice writes <stem>.pdf into a folder of its own; the result is renamed to
        // the name cut at its first point, with ".PDF".
        QTemporaryDir work;
        QProcess process;
        process.start(soffice,
                      {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                       QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
                       QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), work.path(),
                       QDir(sourceFolder).filePath(name)});
        if (!process.waitForFinished(300000) || process.exitCode() != 0)
            throw EScriptError(QStringLiteral("DistillDirectory: LibreOffice could not convert %1").arg(name));
        const QStringList pdfs = QDir(work.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (pdfs.isEmpty())
            throw EScriptError(QStringLiteral("DistillDirectory: LibreOffice wrote no PDF for %1").arg(name));
        const QString base = name.contains(u'.') ? name.left(name.indexOf(u'.')) : name;
        const QString target = QDir(outputFolder).filePath(base + QStringLiteral(".PDF"));
        QFile::remove(target);
        if (!QFile::copy(QDir(work.path()).filePath(pdfs.front()), target))
            throw EScriptError(QStringLiteral("DistillDirectory: cannot write %1").arg(target));
        written << target;
    }
    return written;
}

void RegisterDesktopBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    auto& c = engine.commands();

    // The folder dialog; cancelled (or without a display) the start folder comes back.
    f.add(QStringLiteral("SelectDir"), Takes().Optional({Text}).Returns(Text), [](FunctionCall& call) {
        const QString& start = call.args.at(0);
        QString chosen;
        if (IsGuiMode())
            chosen = QFileDialog::getExistingDirectory(nullptr, QString(), start);
        call.result = chosen.isEmpty() ? start : QDir::toNativeSeparators(chosen);
        call.typeCode = 1;
    });
    f.add(QStringLiteral("SelectFile"), Takes().Optional({Text}).Returns(Text), [](FunctionCall& call) {
        call.result = chooseFile(call.args.at(0));
        call.typeCode = 1;
    });
    c.add(QStringLiteral("SelectAndOpenFile"), Takes().Optional({Text}), [](CommandCall& call) {
        const QString chosen = chooseFile(call.args.at(0));
        if (!chosen.isEmpty())
            RunFile(call.args.at(0), chosen);
    });

    // Help: the web site the application parameters name, and the demo help document.
    c.add(QStringLiteral("ShowHelp"), Takes().Optional({Text}), [](CommandCall& call) {
        const BuiltinPorts& ports = Ports();
        TZThread& session = CallSession(call);
        if (!ports.GetAppParam)
            return;
        if (!ports.GetAppParam(session, QStringLiteral("OV_HELP_APPLICATIONSERVER")).isEmpty())
            openWithShell(ports.GetAppParam(session, QStringLiteral("OV_HELP_WEBSITE")));
    });
    c.add(QStringLiteral("FlashDemoHelp"), Takes(),
          [](CommandCall&) { openWithShell(ScriptProcess().Settings.FlashHelpUrl); });
    c.add(QStringLiteral("zentravel"), Takes(), [](CommandCall&) {
        MessageDlgCaption(
            QStringLiteral("About Zentra"),
            QStringLiteral("Zentra\nA platform for business database applications.\n\n%1").arg(Application()->Title()),
            mtInformation, MsgButton(mbOK));
    });

    // The active form saved as a picture: JPEG for the first filter, bitmap for the second,
    // the extension always appended; an existing file is overwritten only after a yes.
    c.add(QStringLiteral("TopFormAsImage"), Takes(), [](CommandCall& call) {
        TCustomForm* form = Screen()->ActiveForm();
        if (!form)
            return;
        TSaveDialog dialog(Application());
        dialog.SetTitle(QStringLiteral("Save Form as Picture"));
        if (const TZThread* session = call.session; session && session->Application)
            dialog.SetInitialDir(session->Application->ResourceFolder);
        if (const BuiltinPorts& ports = Ports(); ports.HookTopForm)
            if (HookFormPort* top = ports.HookTopForm(); top && top->FormWindow() == form)
                dialog.SetFileName(top->ResourceName());
        dialog.SetFilter(QStringLiteral("Files (*.JPG)|*.JPG|Files (*.BMP)|*.BMP"));
        if (!dialog.Execute())
            return;
        const QString chosen = dialog.FileName();
        if (QFile::exists(chosen)
            && MessageDlg(QStringLiteral("Overwrite %1 ; ").arg(chosen, 30), mtConfirmation, mbYesNoCancel) != mrYes)
            return;
        const bool jpeg = dialog.FilterIndex() != 2;
        const QString target = chosen + (jpeg ? QStringLiteral(".JPG") : QStringLiteral(".BMP"));
        if (!form->RenderImage().save(target, jpeg ? "JPG" : "BMP"))
            throw EScriptError(QStringLiteral("TopFormAsImage: cannot write %1").arg(target));
    });

    f.add(QStringLiteral("GetCursorPosX"), Takes().Returns(Whole),
          [](FunctionCall& call) { SetWholeResult(call, IsGuiMode() ? QCursor::pos().x() : 0); });
    f.add(QStringLiteral("GetCursorPosY"), Takes().Returns(Whole),
          [](FunctionCall& call) { SetWholeResult(call, IsGuiMode() ? QCursor::pos().y() : 0); });

    // A running timer owned by the application; its ticks run nothing, and it is never
    // stopped or freed by a built-in.
    c.add(QStringLiteral("SetTimer"), Takes(Text).Optional({Whole}), [](CommandCall& call) {
        auto* timer = new TTimer(Application());
        timer->SetName(call.args.at(0));
        timer->SetInterval(int(std::clamp<qint64>(qint64(IntArg(call.args.at(1), 0)) * 1000, 0, INT32_MAX)));
        timer->SetEnabled(true);
    });

    // A few properties of any object by handle; names compare exactly, and a property
    // the object does not have gives an empty text (GetInfo) or does nothing (SetInfo).
    f.add(QStringLiteral("GetInfo"), Takes(Handle, Text).Returns(Text), [](FunctionCall& call) {
        call.typeCode = 1;
        call.result.clear();
        const QString& property = call.args.at(1);
        void* object = nullptr;
        const ScriptClass* cls = nullptr;
        if (!ScriptObjectAt(call.engine, call.args.at(0), object, cls))
            return;
        if (object == call.engine.objects().application()) {
            call.result = applicationInfo(call, property);
            return;
        }
        if (!kInfoProperties.contains(property) || !cls->findProperty(property))
            return;
        QString text = call.engine.properties().GetPropTextByName(object, *cls, property);
        if (property == u"Visible")
            text = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == u"1" ? QStringLiteral("1")
                                                                                                 : QStringLiteral("0");
        call.result = text;
    });
    c.add(QStringLiteral("SetInfo"), Takes(Handle, Text, Text), [](CommandCall& call) {
        const QString& property = call.args.at(1);
        const QString& value = call.args.at(2);
        void* object = nullptr;
        const ScriptClass* cls = nullptr;
        if (!ScriptObjectAt(call.engine, call.args.at(0), object, cls))
            return;
        if (object == call.engine.objects().application()) {
            if (property == u"on_help" && (value == u"1" || value == u"0"))
                ScriptProcess().HelpMode = value == u"1";
            return;
        }
        if (!kInfoProperties.contains(property) || !cls->findProperty(property))
            return;
        QString text = value;
        if (property == u"Visible")
            text = value == u"1" ? QStringLiteral("True") : QStringLiteral("False");
        else if (property != u"Hint" && property != u"Name" && property != u"Caption" && property != u"ComStr")
            text = QString::number(StrictInt(value, QStringLiteral("SetInfo"), 3));
        call.engine.properties().SetPropTextByName(object, *cls, property, text);
    });

    // Optical mark reading: no reader exists on this system. The table of marks is
    // never filled, so every mark reads unset.
    const auto noReader = [](const QString& name) {
        return [name](CommandCall&) {
            throw EScriptError(QStringLiteral("%1: optical mark reading has no reader on this system").arg(name));
        };
    };
    c.add(QStringLiteral("OpenOmrTemplate"), Takes(), noReader(QStringLiteral("OpenOmrTemplate")));
    c.add(QStringLiteral("OpenOmrReader"), Takes(), noReader(QStringLiteral("OpenOmrReader")));
    f.add(QStringLiteral("OpenOmrReader"), Takes(), [](FunctionCall&) {
        throw EScriptError(QStringLiteral("OpenOmrReader: optical mark reading has no reader on this system"));
    });
    f.add(QStringLiteral("GetOmrItem"), Takes(Whole).Returns(Text), [](FunctionCall& call) {
        const qint32 mark = IntArg(call.args.at(0), 0);
        if (mark > 100)
            throw ERangeError();
        SetFlagResult(call, false);
    });

    // The built-ins on a form's own elements: a form handle of 0 does nothing; the field
    // texts, picture elements, list refreshes and the edited field are the form runtime's
    // and answer through it once it registers its forms with the engine.
    // A form's values file: section "VALUES", one key per data-entry field of the panel of
    // the form's first data group that names a value key.
    const auto valueFields = [](const CommandCall& call, const QString& name) {
        std::vector<TEdit1*> fields;
        if (StrictIntArg(call, 0) == 0)
            return fields;
        TDForm* form = FormAt(call.args.at(0));
        if (!form)
            throw EScriptError(QStringLiteral("%1: %2 names no open form").arg(name, call.args.at(0)));
        TDPanel* panel =
            form->DataGroups().empty() ? nullptr : dynamic_cast<TDPanel*>(form->DataGroups().front()->View());
        if (!panel)
            return fields;
        for (int i = 0; i < panel->ControlCount(); ++i)
            if (auto* field = dynamic_cast<TEdit1*>(panel->Controls(i));
                field && !field->Source().VariableName.isEmpty())
                fields.push_back(field);
        return fields;
    };
    c.add(QStringLiteral("LoadFormFromIni"), Takes(Handle, Text), [valueFields](CommandCall& call) {
        const std::vector<TEdit1*> fields = valueFields(call, QStringLiteral("LoadFormFromIni"));
        if (fields.empty())
            return;
        const QString path =
            ConfinedScriptPath(call.args.at(1), ApplicationFolders(call.session), QStringLiteral("LoadFormFromIni"));
        for (TEdit1* field : fields) {
            const QString text = ReadIniValue(path, QStringLiteral("VALUES"), field->Source().VariableName);
            field->SetEditorText(text);
            field->Source().SetShownText(text);
            field->Source().SetFieldText(text);
        }
    });
    c.add(QStringLiteral("SaveFormToIni"), Takes(Handle, Text), [valueFields](CommandCall& call) {
        const std::vector<TEdit1*> fields = valueFields(call, QStringLiteral("SaveFormToIni"));
        if (fields.empty())
            return;
        const QString path =
            ConfinedScriptPath(call.args.at(1), ApplicationFolders(call.session), QStringLiteral("SaveFormToIni"));
        for (TEdit1* field : fields)
            WriteIniValue(path, QStringLiteral("VALUES"), field->Source().VariableName, field->EditorText());
    });
    // The field being edited on the top form holds a mask ("INV____"); it becomes the
    // next code of that series in its table and field. Errors are ignored: a field that
    // is no code of a table keeps its text.
    c.add(QStringLiteral("FillFromMask"), Takes(), [](CommandCall& call) {
        TDForm* top = TopRunForm();
        TEdit1* field = top ? top->CurrentEdit() : nullptr;
        if (!field)
            return;
        try {
            const QString mask = field->EditorText();
            const QString code =
                GetNextMasked(QString(), field->Source().GetTableName(), field->Source().GetSchemaFieldName(), mask,
                              QStringLiteral("1"), call.session);
            field->SetEditorText(code);
            field->Source().SetShownText(code);
            field->Source().SetFieldText(code);
        } catch (const std::exception& e) {
            LogError(e);
        }
    });

    c.add(QStringLiteral("DistillDirectory"), Takes(Text, Text, Text), [](CommandCall& call) {
        const QStringList folders = ApplicationFolders(call.session);
        const QString source =
            ConfinedScriptPath(call.args.at(0) + QStringLiteral("/x"), folders, QStringLiteral("DistillDirectory"));
        const QString output =
            ConfinedScriptPath(call.args.at(2) + QStringLiteral("/x"), folders, QStringLiteral("DistillDirectory"));
        DistillDirectory(QFileInfo(source).path(), call.args.at(1), QFileInfo(output).path());
    });
}

}  // namespace zentra

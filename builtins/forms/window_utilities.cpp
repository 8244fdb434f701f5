#include "builtins/forms/window_utilities.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/bitmaps.h"
#include "builtins/forms/form_access.h"
#include "core/context/gui_mode.h"
#include "core/form_dock.h"
#include "core/macro_recorder.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/graphics.h"
#include "platform/ui/peer.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>

#include <cmath>

namespace zentra {

namespace {

QWidget* widgetAt(const QString& address)
{
    auto* control = dynamic_cast<TControl*>(ComponentAt(address));
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

// The node a script names in a tree view: the texts from a root node down, separated by
// a backslash ("Activities" or "Tasks\Open"); the first node of each level with that text.
TTreeNode* treeNodeAt(const TTreeView& tree, const QString& path)
{
    TTreeNode* node = nullptr;
    for (const QString& text : path.split(u'\\')) {
        TTreeNode* found = nullptr;
        const int count = node ? node->Count() : tree.Items()->RootCount();
        for (int i = 0; i < count && !found; ++i) {
            TTreeNode* candidate = node ? node->Item(i) : tree.Items()->Root(i);
            if (candidate->Text() == text)
                found = candidate;
        }
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

QImage readPicture(const QString& file, const QString& builtin)
{
    QImage picture(file);
    if (picture.isNull())
        throw EScriptError(QStringLiteral("%1: \"%2\" is no picture").arg(builtin, file));
    return picture;
}

void savePicture(const QImage& picture, const QString& file, const QString& builtin)
{
    if (!picture.save(file))
        throw EScriptError(QStringLiteral("%1: the picture could not be written to \"%2\"").arg(builtin, file));
}

}  // namespace

void RegisterWindowUtilities(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    auto& f = engine.functions();

    // One level of the main window's screen-update bracket; nothing without a main window.
    c.add(QStringLiteral("BeginScreenUpdate"), Takes(), [](CommandCall&) {
        if (FormDock* dock = Ports().MainDock ? Ports().MainDock() : nullptr)
            dock->LockMainFormRedraw(true);
    });
    c.add(QStringLiteral("EndScreenUpdate"), Takes(), [](CommandCall&) {
        if (FormDock* dock = Ports().MainDock ? Ports().MainDock() : nullptr)
            dock->LockMainFormRedraw(false);
    });
    // Drawing of the control and its children off, or on again with a repaint at once.
    c.add(QStringLiteral("SetControlRedraw"), Takes(Handle, Flag), [](CommandCall& call) {
        QWidget* widget = widgetAt(call.args.at(0));
        if (!widget)
            return;
        const bool on = FlagArg(call.args.at(1));
        widget->setUpdatesEnabled(on);
        if (on)
            widget->repaint();
    });
    // The balloon's icon is the number modulo 4: none, information, warning, error.
    c.add(QStringLiteral("AddBalloonToolTip"), Takes(Handle, Whole, Text, Whole, Whole, Text), [](CommandCall& call) {
        QWidget* widget = widgetAt(call.args.at(0));
        if (!widget)
            return;
        static const char* const icons[] = {"", "Information: ", "Warning: ", "Error: "};
        const int icon = ((IntArg(call.args.at(1)) % 4) + 4) % 4;
        const QColor text = ToQColor(TColor(IntArg(call.args.at(3))));
        const QColor back = ToQColor(TColor(IntArg(call.args.at(4))));
        widget->setToolTip(QStringLiteral("<div style=\"color:%1; background-color:%2\"><b>%3%4</b><br>%5</div>")
                               .arg(text.name(), back.name(), QString::fromLatin1(icons[icon]),
                                    call.args.at(2).toHtmlEscaped(), call.args.at(5).toHtmlEscaped()));
    });
    // A tree view's node (the tree's handle and the node's path of texts) drawn bold or
    // normal again; nothing for a tree or node that is not there.
    c.add(QStringLiteral("SetTreeNodeBold"), Takes(Handle, Text, Flag), [](CommandCall& call) {
        auto* tree = dynamic_cast<TTreeView*>(ComponentAt(call.args.at(0)));
        if (TTreeNode* node = tree ? treeNodeAt(*tree, call.args.at(1)) : nullptr)
            node->SetBold(FlagArg(call.args.at(2)));
    });
    // Above every window that is not itself kept on top, without moving or activating it.
    c.add(QStringLiteral("MakeControlTopmost"), Takes(Handle), [](CommandCall& call) {
        QWidget* widget = widgetAt(call.args.at(0));
        if (!widget)
            return;
        QWidget* window = widget->window();
        const bool shown = window->isVisible();
        const QRect place = window->geometry();
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (shown) {
            window->setGeometry(place);
            window->show();
        }
        widget->raise();
    });
    // The operating system's codes of the pressed button (1 OK, 2 Cancel, 6 Yes, 7 No ...);
    // 0 without a screen to ask on. The box is the program's one message box, so a run
    // nobody watches answers it as it answers every other box instead of waiting.
    f.add(QStringLiteral("MsgBox"), Takes(Text, Text, Whole).Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 3;
        call.result = QStringLiteral("0");
        if (!IsGuiMode() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        call.result = QString::number(MessageBox(call.args.at(0), call.args.at(1), quint32(IntArg(call.args.at(2)))));
    });
    // The line of a recorded key or mouse event; while the application records, it is
    // added to the recording as well.
    f.add(QStringLiteral("FormatMacroEventLine"), Takes(Whole, Whole, Whole, Whole).Returns(Text),
          [](FunctionCall& call) {
              const quint32 message = quint32(IntArg(call.args.at(0)));
              const qint64 low = IntArg(call.args.at(1)), high = IntArg(call.args.at(2));
              call.typeCode = 1;
              call.result = MacroEventLine(message, low, high);
              if (TMacroRecorder* recorder = Ports().Macro ? Ports().Macro() : nullptr;
                  recorder && recorder->Recording())
                  recorder->RecordEvent(message, low, high, IntArg(call.args.at(3)));
          });

    // A control's picture as drawn, scaled by a percentage, written to a picture file.
    c.add(QStringLiteral("CaptureControlBitmap"), Takes(Handle, Whole, Text), [](CommandCall& call) {
        auto* control = dynamic_cast<TControl*>(ComponentAt(call.args.at(0)));
        if (!control)
            throw EScriptError(QStringLiteral("CaptureControlBitmap: %1 is no control").arg(call.args.at(0)));
        savePicture(CaptureControlBitmap(*control, IntArg(call.args.at(1), 100)), call.args.at(2),
                    QStringLiteral("CaptureControlBitmap"));
    });
    // A picture file turned by an angle in radians about its upper left corner on white,
    // written to another.
    c.add(QStringLiteral("RotateBitmap"), Takes(Text, Text, Text), [](CommandCall& call) {
        const QString name = QStringLiteral("RotateBitmap");
        bool number = false;
        const double angle = call.args.at(1).trimmed().toDouble(&number);
        if (!number || !std::isfinite(angle) || angle < 0)
            throw EScriptError(QStringLiteral("RotateBitmap: \"%1\" is no angle").arg(call.args.at(1)));
        savePicture(RotateBitmap(readPicture(call.args.at(0), name), QPoint(0, 0), Qt::white, angle), call.args.at(2),
                    name);
    });
    // A picture file printed at the page's fixed place, into a PDF file.
    c.add(QStringLiteral("PrintBitmapAt"), Takes(Text, Text), [](CommandCall& call) {
        const QImage picture = readPicture(call.args.at(0), QStringLiteral("PrintBitmapAt"));
        QPdfWriter pdf(call.args.at(1));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(72);
        QPainter page(&pdf);
        if (!page.isActive())
            throw EScriptError(QStringLiteral("PrintBitmapAt: \"%1\" cannot be written").arg(call.args.at(1)));
        PrintBitmapAt(page, picture);
    });
}

}  // namespace zentra

// The commands that tell the user something or ask for input: the window caption as a
// message, the last error, the multi-field input form, a synthetic double click, and
// sounds.

#include "builtins/form_command_families.h"

#include "builtins/form_access.h"
#include "builtins/input_form.h"
#include "core/appl.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/script_error.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace zentra {

namespace {

// The system sounds by their alias, as files of the freedesktop sound theme.
QString soundFile(const QString& alias)
{
    // A name that already ends in .wav or .oga, in upper or lower case, is taken as a file path
    // and skips the table of aliases.
    if (alias.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)
        || alias.endsWith(QLatin1String(".oga"), Qt::CaseInsensitive))
        return alias;
    static const QHash<QString, QString> kThemeNames{
        {QStringLiteral("systemasterisk"), QStringLiteral("dialog-information")},
        {QStringLiteral("systemexclamation"), QStringLiteral("dialog-warning")},
        {QStringLiteral("systemhand"), QStringLiteral("dialog-error")},
        {QStringLiteral("systemquestion"), QStringLiteral("dialog-question")},
        {QStringLiteral("systemdefault"), QStringLiteral("bell")},
        {QStringLiteral(".default"), QStringLiteral("bell")},
        {QStringLiteral("systemstart"), QStringLiteral("service-login")},
        {QStringLiteral("systemexit"), QStringLiteral("service-logout")},
        {QStringLiteral("mailbeep"), QStringLiteral("message-new-instant")},
    };
    // An alias missing from the table becomes the theme's file name itself, in lower case:
    // "SystemHand" gives dialog-error.oga, while "Bell" gives bell.oga.
    const QString name = kThemeNames.value(alias.toLower(), alias.toLower());
    return QStringLiteral("/usr/share/sounds/freedesktop/stereo/%1.oga").arg(name);
}

}  // namespace

void RegisterMessageCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    c.add(QStringLiteral("message_cap"), Takes().Rest(Text), [](CommandCall& call) {
        QString text;
        // The parts are joined with nothing between them, so "Page " and "3" give "Page 3".
        for (int i = 0; i < call.count; ++i)
            text += call.args.at(i);
        // The joined length is checked, since short parts can add up to a long text, and before
        // the form is sought.
        CheckTextSize(text.size());
        if (TDForm* form = WindowRunForm(call))
            form->SetCaption(text);
    });
    c.add(QStringLiteral("ShowError"), Takes(), [](CommandCall& call) {
        call.engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ScriptAppl().LastErrorText());
    });
    // The handler reads its optional argument without looking at call.count, so it relies on the
    // signature to fill an omitted place.
    c.add(QStringLiteral("InputClear"), Takes().Optional({Text}),
          [](CommandCall& call) { ScriptInputForm().Clear(call.args.at(0)); });
    c.add(QStringLiteral("InputItem"), Takes(Text).Optional({Text}),
          [](CommandCall& call) { ScriptInputForm().AddItem(call.args.at(0), call.args.at(1)); });
    // Only a double click is posted, to the control that has the focus.
    c.add(QStringLiteral("PostMessage"), Takes(Text, Text).Rest(Text), [](CommandCall& call) {
        // The comparison is case-sensitive, and another message is dropped without an error. The
        // first argument is not read.
        if (call.args.at(1) != u"dbl_click")
            return;
        if (TWinControl* active = Screen()->ActiveControl())
            active->DblClick();
    });

    c.add(QStringLiteral("Beep"), Takes(), [](CommandCall&) {
        // Beeping needs a QApplication; in a run with only a QCoreApplication the cast gives null
        // and the command stays silent.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
    });
    // The sound plays on while the script goes on; the player goes when it ends.
    c.add(QStringLiteral("PlaySound"), Takes(Text), [](CommandCall& call) {
        const QString file = soundFile(call.args.at(0));
        // The device is checked before the file, so a computer without audio reports that even
        // when the sound is missing too.
        if (QMediaDevices::audioOutputs().isEmpty())
            throw EScriptError(
                QStringLiteral("PlaySound: this computer has no audio output device to play %1").arg(call.args.at(0)));
        if (!QFileInfo::exists(file))
            throw EScriptError(QStringLiteral("PlaySound: there is no sound %1 (%2)").arg(call.args.at(0), file));
        // The application is the parent, so the player outlives this handler and is destroyed at
        // exit if still playing. The output is the player's child and goes with it.
        auto* player = new QMediaPlayer(QCoreApplication::instance());
        auto* output = new QAudioOutput(player);
        player->setAudioOutput(output);
        // These signals come from the player itself, so it is removed with deleteLater; a direct
        // delete would destroy it while it is still emitting.
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                player->deleteLater();
        });
        // One failure may reach both handlers; a second deleteLater on the same object does no
        // harm.
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
        // The source is set after both connections, so a failure during loading already finds its
        // handler.
        player->setSource(QUrl::fromLocalFile(file));
        player->play();
    });
}

}  // namespace zentra

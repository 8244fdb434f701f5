/*
 * Turns a message key and its arguments into text. The loaded translations come first, then the
 * built-in English templates, and last the key itself, so a message still shows something before
 * translations are loaded.
 */
#include "core/config/message_text.h"

#include "core/config/translations.h"
#include "core/config/translations_format.h"

#include <QHash>

namespace zentra {

// An unknown key gives an empty string, which MessageText takes as "no template".
QString PlatformMessageTemplate(const QString& key)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("%s")},
        {QStringLiteral("DLG_ATTENTION"), QStringLiteral("Attention")},
        {QStringLiteral("DLG_YES"), QStringLiteral("Yes")},
        {QStringLiteral("DLG_NO"), QStringLiteral("No")},
        {QStringLiteral("DLG_CONTINUE"), QStringLiteral("Continue")},
        {QStringLiteral("DLG_SAVE"), QStringLiteral("Save")},
        {QStringLiteral("DLG_DONT_SAVE"), QStringLiteral("Don't save")},
        {QStringLiteral("DLG_CANCEL"), QStringLiteral("Cancel")},
        {QStringLiteral("WRONG_DATA_GIVEN"), QStringLiteral("Wrong data given")},
        {QStringLiteral("QUESTION_TO_CLOSE_FORM"), QStringLiteral("Close the form without saving its changes?")},
        {QStringLiteral("QUESTION_TO_SAVE_DATA"), QStringLiteral("Save the changes?")},
        {QStringLiteral("QUESTION_TO_PROCEED_DELETION"), QStringLiteral("Delete this record?")},
        {QStringLiteral("FORM_HAS_UPDATED_DATABASE"), QStringLiteral("The form's data are already saved")},
        {QStringLiteral("USE_LIST_TO_UPDATE_FIELD"), QStringLiteral("Choose the value from the field's list")},
    };
    return texts.value(key);
}

// Accepts only ASCII capitals, digits and underscores: DLG_YES passes, while "Dlg_Yes" or a text
// with a blank fails. It checks the form alone, not whether a text exists for the key.
bool IsMessageCode(const QString& key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

QString MessageText(const TUMessages* messages, const QString& key, const QStringList& args)
{
    if (messages && messages->Has(key))
        return messages->Translate(key, args);
    // At most the first four arguments reach the template; further ones are dropped.
    if (const QString text = PlatformMessageTemplate(key); !text.isEmpty())
        return FormatTextArgs(text, args.mid(0, 4));
    // Without any text, key NO_FILE with arguments a and b gives "NO_FILE a b".
    QString result = key;
    for (const QString& arg : args)
        result += QLatin1Char(' ') + arg;
    return result;
}

}  // namespace zentra

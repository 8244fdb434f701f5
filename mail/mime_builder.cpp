/*
 * Turns address texts, HTML and file bytes into a serialised mail, and converts between header
 * text and lists of mailboxes. BuildMimeMessage fills the headers first, then nests the body from
 * the inside outwards and writes the finished tree to memory. HeaderMailboxes parses through the
 * same helper as the builder, so both read a text alike. GMime objects are reference counted: a
 * container takes its own reference to what is added, so the local one is dropped right after.
 */
#include "mail/mime_builder.h"

#include "mail/gmime.h"

#include <QMimeDatabase>
#include <QUuid>

namespace zentra {

namespace {

// Blank texts and texts GMime cannot parse are passed over without a report, so the list may gain
// nothing from them. One text may also hold several addresses. InitGMime must have run before; the
// callers here see to it.
void addAddresses(InternetAddressList* list, const QStringList& texts)
{
    for (const QString& text : texts) {
        if (text.trimmed().isEmpty())
            continue;
        InternetAddressList* parsed = internet_address_list_parse(nullptr, text.toUtf8().constData());
        if (!parsed)
            continue;
        internet_address_list_append(list, parsed);
        g_object_unref(parsed);
    }
}

// The caller owns the returned reference. The type is worked out from both name and bytes and
// split at the slash: "image/png" becomes "image" and "png".
GMimePart* filePart(const MimeFilePart& file, bool inlinePart)
{
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(file.fileName, file.bytes).name();
    const QByteArray major = type.section(u'/', 0, 0).toLatin1();
    const QByteArray minor = type.section(u'/', 1).toLatin1();
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    GMimeStream* stream =
        g_mime_stream_mem_new_with_buffer(file.bytes.constData(), static_cast<size_t>(file.bytes.size()));
    // DEFAULT marks the stream as holding the bytes unencoded; the base64 set on the part below is
    // applied when the message is written.
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_object_unref(stream);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part, file.fileName.toUtf8().constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), inlinePart ? "inline" : "attachment");
    if (inlinePart)
        g_mime_object_set_content_id(GMIME_OBJECT(part), file.contentId.toUtf8().constData());
    return part;
}

}  // namespace

QString AngleAddress(const QString& text)
{
    const qsizetype open = text.lastIndexOf(u'<');
    const qsizetype close = text.indexOf(u'>', open + 1);
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1).trimmed();
    return text.trimmed();
}

namespace {

void collectMailboxes(InternetAddressList* list, QList<HeaderMailbox>& out)
{
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            out << HeaderMailbox{
                QString::fromUtf8(internet_address_get_name(address)).trimmed(),
                QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))};
        else if (INTERNET_ADDRESS_IS_GROUP(address))
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
    }
}

}  // namespace

QList<HeaderMailbox> HeaderMailboxes(const QString& text)
{
    InitGMime();
    QList<HeaderMailbox> mailboxes;
    InternetAddressList* list = internet_address_list_new();
    addAddresses(list, {text});
    collectMailboxes(list, mailboxes);
    g_object_unref(list);
    return mailboxes;
}

QString MailboxListText(const QList<HeaderMailbox>& mailboxes)
{
    InitGMime();
    InternetAddressList* list = internet_address_list_new();
    for (const HeaderMailbox& mailbox : mailboxes) {
        const QByteArray name = mailbox.name.toUtf8();
        const QByteArray addr = mailbox.address.toUtf8();
        // A null name, unlike a given one, makes GMime write the bare address without angle
        // brackets.
        InternetAddress* address =
            internet_address_mailbox_new(name.isEmpty() ? nullptr : name.constData(), addr.constData());
        internet_address_list_add(list, address);
        g_object_unref(address);
    }
    // FALSE keeps names as readable text instead of RFC 2047 encoded words. The returned string is
    // the caller's to free.
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    g_object_unref(list);
    return result;
}

QByteArray BuildMimeMessage(const OutgoingMessage& m, QString* messageId)
{
    InitGMime();
    GMimeMessage* message = g_mime_message_new(TRUE);
    addAddresses(g_mime_message_get_from(message), {m.from});
    addAddresses(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO), m.to);
    addAddresses(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_CC), m.cc);
    g_mime_message_set_subject(message, m.subject.toUtf8().constData(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message, now);
    g_date_time_unref(now);
    const QString domain = AngleAddress(m.from).section(u'@', 1).trimmed();
    const QByteArray id = (QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@'
                           + (domain.isEmpty() ? QStringLiteral("zentra.invalid") : domain))
                              .toUtf8();
    // GMime adds the angle brackets when it writes the header, so the id goes in bare and the
    // caller's copy gets them by hand.
    g_mime_message_set_message_id(message, id.constData());
    if (messageId)
        *messageId = u'<' + QString::fromUtf8(id) + u'>';

    // `body` holds the outermost object built so far. With one picture and two files the tree ends
    // as mixed(related(html, picture), file, file); without pictures the HTML sits directly in the
    // mixed part.
    GMimeTextPart* html = g_mime_text_part_new_with_subtype("html");
    g_mime_text_part_set_text(html, m.html.toUtf8().constData());
    GMimeObject* body = GMIME_OBJECT(html);
    if (!m.inlineParts.isEmpty()) {
        GMimeMultipart* related = g_mime_multipart_new_with_subtype("related");
        // The HTML must go in first, as readers take the first part of a multipart/related as its
        // root.
        g_mime_multipart_add(related, body);
        g_object_unref(body);
        for (const MimeFilePart& picture : m.inlineParts) {
            GMimePart* part = filePart(picture, true);
            g_mime_multipart_add(related, GMIME_OBJECT(part));
            g_object_unref(part);
        }
        body = GMIME_OBJECT(related);
    }
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(mixed, body);
    g_object_unref(body);
    for (const MimeFilePart& file : m.attachments) {
        GMimePart* part = filePart(file, false);
        g_mime_multipart_add(mixed, GMIME_OBJECT(part));
        g_object_unref(part);
    }
    g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
    g_object_unref(mixed);

    GMimeStream* out = g_mime_stream_mem_new();
    // Mail travels with CRLF line ends.
    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_object_write_to_stream(GMIME_OBJECT(message), format, out);
    g_mime_format_options_free(format);
    // The array belongs to the stream, so its bytes are copied into the result before the stream
    // is released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    const QByteArray result(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
    g_object_unref(out);
    g_object_unref(message);
    return result;
}

}  // namespace zentra

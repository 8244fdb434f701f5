/*
 * Parses the raw bytes of a mail with GMime into plain Qt values: headers, sender, recipients,
 * body texts and attachments. Parse copies everything out of the GMime tree, so the result does
 * not depend on it once the guards release it. Header then looks names up in the list that Parse
 * filled.
 */
#include "mail/mime_message.h"

#include "mail/gmime.h"

namespace zentra {

namespace {

// GMime answers null for an absent value, which becomes an empty string here.
QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// Frees a GObject at the end of the scope.
struct Unref {
    // May be null, as the message is when parsing fails.
    gpointer object;
    ~Unref()
    {
        if (object)
            g_object_unref(object);
    }
};

// A null list gives no recipients. Groups are replaced by their members, so
// "undisclosed-recipients:;" adds nothing.
QList<MailRecipient> recipients(InternetAddressList* list)
{
    QList<MailRecipient> out;
    if (!list)
        return out;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            out += recipients(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)));
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        MailRecipient r{fromUtf8(internet_address_get_name(address)),
                        fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))};
        if (!r.address.isEmpty())
            out << r;
    }
    return out;
}

// Writing the wrapper to a stream undoes the part's transfer encoding, such as base64. The bytes
// are copied into the result before the guard frees the stream that owns them.
QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream* stream = g_mime_stream_mem_new();
    Unref streamRef{stream};
    g_mime_data_wrapper_write_to_stream(content, stream);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

}  // namespace

MimeMessage MimeMessage::Parse(const QByteArray& raw)
{
    InitGMime();
    MimeMessage m;
    m.m_raw = raw;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), static_cast<size_t>(raw.size()));
    // The guards run in reverse order of declaration: message, parser, then stream.
    Unref streamRef{stream};
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    Unref parserRef{parser};
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    Unref messageRef{message};
    // The result of a failed parse still carries the raw bytes, with all else left empty.
    if (!message)
        return m;

    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    const int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i) {
        // Repeated headers, such as "Received", each keep their own entry, in the order of the
        // message.
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        m.m_headers.append({fromUtf8(g_mime_header_get_name(header)), fromUtf8(g_mime_header_get_value(header))});
    }
    m.m_subject = fromUtf8(g_mime_message_get_subject(message));
    const QList<MailRecipient> from = recipients(g_mime_message_get_from(message));
    if (!from.isEmpty())
        m.m_sender = from.first();
    m.m_from = m.m_sender.Text();
    m.m_to = recipients(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO));
    m.m_cc = recipients(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_CC));

    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    // The loop reads the current object before it advances, so an iterator without a first object
    // must not enter it.
    if (g_mime_part_iter_is_valid(iter)) {
        do {
            GMimeObject* object = g_mime_part_iter_get_current(iter);
            // In a do-while, `continue` jumps to the condition, so the iterator still advances and
            // the loop cannot hang here.
            if (!GMIME_IS_PART(object))
                continue;
            GMimePart* part = GMIME_PART(object);
            const char* name = g_mime_part_get_filename(part);
            GMimeContentType* type = g_mime_object_get_content_type(object);
            // This test comes before the text ones, so an HTML file with a name becomes an
            // attachment and not the body. A picture with a name lands here too, even when it is
            // inline; an attachment without one gets an empty name.
            if (name || g_mime_part_is_attachment(part)) {
                m.m_attachments.append({fromUtf8(name), decodedContent(part)});
            } else if (GMIME_IS_TEXT_PART(object) && g_mime_content_type_is_type(type, "text", "html")
                       && m.m_html.isEmpty()) {
                // The first HTML part that gives any text wins; later ones are dropped. The plain
                // text below follows the same rule, so a mail may fill both.
                char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
                m.m_html = QString::fromUtf8(text);
                g_free(text);
            } else if (GMIME_IS_TEXT_PART(object) && g_mime_content_type_is_type(type, "text", "plain")
                       && m.m_text.isEmpty()) {
                char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
                m.m_text = QString::fromUtf8(text);
                g_free(text);
            }
        } while (g_mime_part_iter_next(iter));
    }
    g_mime_part_iter_free(iter);
    return m;
}

// Case does not matter in the name. The first match is returned, and an absent header reads the
// same as an empty one to a caller testing isEmpty().
QString MimeMessage::Header(const QString& name) const
{
    for (const auto& [key, value] : m_headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

}  // namespace zentra

#pragma once
// Recognises a bounce: a delivery status notification (RFC 3464, a multipart/report of the
// report type delivery-status) gives its failed recipient and its status, 5.x.x a hard
// bounce and 4.x.x or the action "delayed" a soft one. A report that is not standard is
// read by its fields where it has them ("Final-Recipient", "Status", "Action"), else by
// the usual subjects of a non-delivery report with the first address its text names
// after "<" that is not the sender's own. An automatic reply that is no delivery report
// (RFC 3834 "Auto-Submitted: auto-replied", as an absence notice carries) is no bounce,
// whatever its text says; mail servers mark their delivery reports the same way.
//
// A bounce names the mail it returns by that mail's Message-ID: in the returned message or
// its headers (message/rfc822, text/rfc822-headers), in a quoted header of a report that is
// not standard, or in its own In-Reply-To or References. The fetch believes a bounce only
// when that id is of a mail the office sent to the bounced address (mail/mail_fetch.h).

#include <QString>

namespace zentra {

class MimeMessage;

enum class BounceType { None = 0, Hard = 1, Soft = 2 };

struct BounceReport {
    BounceType type = BounceType::None;
    QString address;            // the recipient that failed, empty when none was found
    QString originalMessageId;  // "<...>" of the returned mail, empty when the report names none
};

BounceReport ClassifyBounce(const MimeMessage& message);

}  // namespace zentra

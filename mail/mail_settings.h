#pragma once
// The mail manager's settings in the installed application's registry key:
//   MAIL_TLS_CA_FILE  a file of certificates trusted besides the system's (a company's own
//                     authority, or the local test servers'); empty: the system's only
//   MAIL_REQUIRE_TLS  "1": a connection without TLS (no IMAPS, no STARTTLS offered) fails

#include "mail/imap_session.h"

namespace zentra {

class TZThread;

struct MailSettings {
    MailTlsSettings tls;
    bool requireTls = false;
};

MailSettings ReadMailSettings(const TZThread& session);

}  // namespace zentra

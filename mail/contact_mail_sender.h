#pragma once
// `ContactMailSender(contact, address)`: a mail prototype the user picks ("Mail Prototypes
// (*.eml)") recorded as a document, every "@@@@@@" of it replaced by the address, and sent
// to that address through the server's own SMTP layer from the user's first sending account
// (no outside mailer runs). Cancelling the choice does nothing.

namespace zentra {

class ScriptEngine;

void RegisterContactMailSender(ScriptEngine& engine);

}  // namespace zentra

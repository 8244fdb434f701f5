#pragma once
// The script built-ins that open the mail windows:
//   OpenMailForm(mail or file, document, read flag, list form)  the viewer, right pager
//   OpenMailFormCenter(mail, document, read flag, list form)    the viewer, main pager
//   OpenNewMailForm(recipient, forward, source, draft send, prototype)  a new composer
//   PictureViewer(file)                                          the picture viewer
//   MassMailSender()                                             the mass-mail sender
//   OpenMailFolder(folder)                                       a folder's list of mails
// They need the screen: without one they raise.

namespace zentra {

class ScriptEngine;
struct MailWindowPorts;

void RegisterMailWindowBuiltins(ScriptEngine& engine, MailWindowPorts& ports);

}  // namespace zentra

#pragma once
// What the document built-ins need of the program above them: filled by the program body
// (app/) and handed to RegisterDocumentBuiltins, which keeps it. An empty member: the
// built-in does without.

#include <QString>

#include <functional>

namespace zentra {

class TZThread;

struct DocumentPorts {
    // Opens a file with the user's own program for it (the desktop's open action).
    std::function<void(const QString& target)> OpenWithShell;
    // A message to the user by its translation key, with one text.
    std::function<void(const QString& key, const QString& text)> ShowUserMessage;
    // Opens the application's document browser, or brings the open one to the front.
    std::function<void()> OpenDocBrowser;
    // Shows a stored mail (the document of a mail) in the mail viewer.
    std::function<void(TZThread& session, const QString& document)> OpenStoredMail;
};

}  // namespace zentra

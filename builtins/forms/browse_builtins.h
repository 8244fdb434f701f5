#pragma once
// The built-ins that open the browser page of the main window:
//   Browse(address)             a local file (inside the application's folders; a relative
//                               name lies in the resources folder), "file://" + path, or a
//                               web address, which the user's own browser opens; the page's
//                               caption is the address. Further arguments are not passed.
//   ShowActivityHelp(activity)  the help text of a workflow activity (OV_ACTIV_HELP, valid
//                               rows) written to "_HELP.HTM" of the edits folder and shown in
//                               a page captioned "Help" (translated), then every document
//                               related to that help fetched from the server's document
//                               store into the edits folder and shown in a page of its own.
//                               An empty or "0" activity names the open activity window's
//                               (the activity layer fills it in); without one nothing happens.

namespace zentra {

class FormRuntime;

void RegisterBrowseBuiltins(FormRuntime& runtime);

}  // namespace zentra

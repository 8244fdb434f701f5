#pragma once
// The built-in that opens the browser page of the main window:
//   Browse(address)   a local file (inside the application's folders; a relative name lies
//                     in the resources folder), "file://" + path, or a web address, which
//                     the user's own browser opens; the page's caption is the address.
// Further arguments are not passed: the page opens without print preview or caption.

namespace zentra {

class FormRuntime;

void RegisterBrowseBuiltins(FormRuntime& runtime);

}  // namespace zentra

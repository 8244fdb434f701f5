#pragma once
// The application-wide input hook: every key and mouse message passes through a chain of
// handlers before any control sees it. A handler can swallow a message or rewrite it
// (Enter into Tab); what is left goes to the target control's events.

#include "platform/ui/keys.h"

#include <QChar>

#include <functional>

namespace zentra {

class TComponent;
class TControl;

// DragDrop is no input of its own: a drag (AppDrag::Begin) ends with it when the left
// button is released, its Target the control released over.
enum class TAppMessageKind { KeyDown, KeyUp, Char, MouseDown, MouseUp, MouseDblClick, MouseMove, MouseWheel, DragDrop };

struct TAppMessage {
    TAppMessageKind Kind = TAppMessageKind::KeyDown;
    quint16 Key = 0;  // virtual key code (key messages)
    QChar Char;       // the character (Char)
    TShiftState Shift = 0;
    TMouseButton Button = mbLeft;
    int X = 0, Y = 0;                  // in the target's client coordinates
    int WheelDelta = 0;                // multiples of 120; negative when turned towards the user
    TControl* Target = nullptr;        // control the message is for (the focused one for keys)
    TComponent* DragSource = nullptr;  // DragDrop: what was dragged
    qint64 Time = 0;                   // milliseconds since an arbitrary start
};

// The message as the framework's window message words: number (WM_KEYDOWN 0x100 ...
// WM_MOUSEWHEEL 0x20A), first parameter (key code; mouse button flags, with the wheel
// delta in the high word) and second parameter (mouse position, y in the high word), for
// code that records or replays them.
struct TMessageWords {
    quint32 Msg = 0;
    quint64 WParam = 0;
    qint64 LParam = 0;
};
TMessageWords MessageWords(const TAppMessage& message);

using TAppHookHandler = std::function<void(TAppMessage& message, bool& handled)>;

namespace AppHook {
// Adds a handler at the end of the chain; returns its id for Remove.
int Install(TAppHookHandler handler);
void Remove(int id);
// Runs the chain; true when a handler marked the message handled.
bool Run(TAppMessage& message);
// Milliseconds since the last key or mouse message was delivered (since the process
// started when none was).
qint64 IdleMilliseconds();
// Whether a key is held: its last delivered key message was a key-down.
bool IsKeyDown(quint16 key);
}  // namespace AppHook

// Dragging: a component is picked up; the next left-button release, over whatever
// control, goes to the hook chain as a DragDrop message and ends the drag (a handler that
// takes the drop marks it handled; nobody taking it drops nothing). Esc or the right button
// puts it down. One drag at a time: a new one replaces the old.
namespace AppDrag {
void Begin(TComponent* source);
void Cancel();
// What is being dragged, none when nothing is (or it has been freed).
TComponent* Source();
}  // namespace AppDrag

// Delivers a message as user input arrives: the hook chain, then the form's key preview,
// the target's events, menu shortcuts and focus moves (Tab). With `nativeDefault` false
// the model also does what a native widget would (typing into an edit, clicking on
// release). Returns true when the message was consumed and must not reach a native widget.
bool DeliverInput(TAppMessage& message, bool nativeDefault = false);

// Queues a message for the target, delivered once control returns to this thread's event
// loop (as a posted window message is): to the target's widget when it has one, so the
// message passes the hook like real input, else to the model. A target destroyed in the
// meantime gets nothing. Without an event loop the message is delivered at once.
void PostInput(const TAppMessage& message);

// Conveniences for code without a user interface (and for tests): the message goes to the
// form's focused control, or to `target`.
void SendKey(TControl* target, quint16 key, TShiftState shift = 0);
void SendChars(TControl* target, const QString& text);
void SendClick(TControl* target, int x = 1, int y = 1, TMouseButton button = mbLeft);

}  // namespace zentra

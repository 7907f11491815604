#pragma once
// Flash kit stand-in, inside the interpreter: the clips code makes, copies, moves and removes (ActionClips.cpp), the
// drag, and what the kit says of the built-in names it does not run. Only the interpreter's files include this.
#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

// A clip's depth as its code reads it is its depth in its parent's list less this: the depths of the file's
// placements (1 and above) are -16383 and above, the depths code makes clips at 0 and above.
const SInt32 kDepthBias = 16384;

// The MovieClip methods: attachMovie, createEmptyMovieClip, createTextField, duplicateMovieClip, removeMovieClip,
// swapDepths, getDepth, getNextHighestDepth, getInstanceAtDepth, getBytesLoaded, getBytesTotal, localToGlobal,
// globalToLocal, startDrag and stopDrag; getDepth and removeTextField are a text field's too.
GFxValue ClipAttachMovie(Interpreter& in, const NativeArgs& a);
GFxValue ClipCreateEmptyMovieClip(Interpreter& in, const NativeArgs& a);
GFxValue ClipCreateTextField(Interpreter& in, const NativeArgs& a);
GFxValue ClipDuplicateMovieClip(Interpreter& in, const NativeArgs& a);
GFxValue ClipRemoveMovieClip(Interpreter& in, const NativeArgs& a);
GFxValue ClipSwapDepths(Interpreter& in, const NativeArgs& a);
GFxValue ClipGetDepth(Interpreter& in, const NativeArgs& a);
GFxValue ClipGetNextHighestDepth(Interpreter& in, const NativeArgs& a);
GFxValue ClipGetInstanceAtDepth(Interpreter& in, const NativeArgs& a);
GFxValue ClipGetBytesLoaded(Interpreter& in, const NativeArgs& a);
GFxValue ClipGetBytesTotal(Interpreter& in, const NativeArgs& a);
GFxValue ClipLocalToGlobal(Interpreter& in, const NativeArgs& a);
GFxValue ClipGlobalToLocal(Interpreter& in, const NativeArgs& a);
GFxValue ClipStartDrag(Interpreter& in, const NativeArgs& a);
GFxValue ClipStopDrag(Interpreter& in, const NativeArgs& a);

// The actions of the global functions duplicateMovieClip (CloneSprite: the depth, the new clip's name and the clip
// copied taken from the stack), removeMovieClip (RemoveSprite: the clip), startDrag (StartDrag: the clip, whether
// its centre is locked to the mouse, whether it is kept in a rectangle, and then the rectangle's sides) and
// stopDrag (EndDrag).
void CloneSpriteAction(Interpreter& in, Frame& f);
void RemoveSpriteAction(Interpreter& in, Frame& f);
void StartDragAction(Interpreter& in, Frame& f);
void EndDragAction(Interpreter& in);

// A clip's _droptarget: while it is dragged, the slash path of the clip under the mouse; once dropped, the one it
// was dropped on; "" for none.
GString DropTargetOf(Interpreter& in, const DisplayObject* clip);

// A name found nowhere that a player's _global has and the kit lacks (setInterval, Date, ...), and a member of a
// built-in object a player has and the kit lacks (MovieClip.lineTo, ...; `called`: the code called it, else read
// it): said once a view, "Flash: movie <file>: <name> is not run by the kit". Names the code made up say nothing.
void NoteGlobalNotRun(Interpreter& in, const GString& name);
void NoteMemberNotRun(Interpreter& in, const GFxValue& object, const GString& name, bool called);
// Says once a view that the kit does not run `holder`.`name` (holder null for a global name).
void NoteNotRun(Interpreter& in, const char* holder, const char* name);

}  // namespace GFxKitInternal

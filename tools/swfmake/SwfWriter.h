#pragma once
// Writes movie files (the public SWF format, version up to 10) from a small text description: shapes,
// lossless bitmaps, fonts, text fields, buttons, sprites, placements, labels and timeline actions. Used by
// swfmake to make the sample disc's movies at build time and by tests that need a movie of their own.
//
// The description, one command a line ("# " starts a comment; "..." is one word; lengths in pixels):
//   file <path>                      where the build puts it (documentation; swfmake takes the output path)
//   compressed yes|no   version <n>   stage <width> <height>   rate <frames per second>   background #rrggbb
//   bitmap <id> <w> <h> #c1 #c2      a lossless bitmap with alpha, a checkerboard of 8-pixel squares
//   shape <id> rect <x> <y> <w> <h> <fill> [line <width> #colour]
//   shape <id> circle <cx> <cy> <r> <fill> [line <width> #colour]
//       fill: fill #rrggbb[aa] | linear #c1 #c2 | radial #c1 #c2 | bitmap <bitmap id>
//   font <id> <name>                 a device font (no glyphs)
//   field <id> <x> <y> <w> <h> [size <px>] [color #c] [font <id>] [var <name>] [text "<text>"]
//         [align left|center|right|justify] [multiline] [wordwrap] [autosize] [margins <left> <right>]
//         [indent <px>] [leading <px>]
//                                    a text field: multiline shows the text's line breaks (one line without
//                                    it), wordwrap also wraps its lines at the field's width, autosize sizes it
//                                    to its text (the record's AutoSize flag); margins, the first line's indent
//                                    and the leading (space between lines, may be negative) as the field's
//                                    layout stores them
//   export <id> <name>               ExportAssets: the character (a sprite) under a linkage name, which
//                                    attachMovie("<name>", ...) makes an instance of
//   button <id> <character id>       a button showing the character in every state
//   button <id> [menu]               a button of its own (a menu button: TrackAsMenu), up to its "end":
//     <states> <character id> [at <x> <y>] [scale <sx> <sy>]   a record: states up, over, down, hit joined by ","
//     on <events> [<key>]            code run on those changes of its state, up to "end": press, release,
//       <statements>                 releaseOutside, rollOver, rollOut, dragOver, dragOut, menuDragOver,
//     end                            menuDragOut, keyPress <key> (left right up down enter escape space tab
//   end                              home end insert delete backspace pageup pagedown, or one character)
//   sprite <id> ... end              a sprite's own timeline (no sprite inside a sprite)
// Timeline commands (the root's, or the open sprite's):
//   place <depth> <id> [name <n>] [at <x> <y>] [scale <sx> <sy>] [clip <depth>] [blend <mode>] [alpha <0..1>]
//   onClipEvent <events> [<key>]     right after a place (or move) line: the placed clip's code for those events
//     <statements>                   (load, enterFrame, unload, mouseMove, mouseDown, mouseUp, keyDown, keyUp,
//   end                              data, initialize, construct, press, release, releaseOutside, rollOver,
//                                    rollOut, dragOver, dragOut, keyPress <key>), up to "end"
//   move <depth> [...the same options]   remove <depth>   label <name>   frame (ends the frame)
//   stop | play | next | previous | goto <frame from 1> | gotolabel <name> | script (trace("x"))
//   action <statement>               one statement run when the frame is reached (no if, while or var)
//   function <name>(<param>, ...)    a function of the timeline (defined when its frame is reached), its
//     <statement>                    statements one a line, up to a line "end"; with a dotted name
//     ...                            (function menu.play.onRelease()) the function is set as that member
//   end
//   include <file>                   the lines of another description file in this line's place (its path
//                                    relative to the folder of the file that names it): code several movies share,
//                                    such as the sample menus' input. A later function of the same name takes the
//                                    place of an included one (its definition runs later). Read by BuildFile and
//                                    ExpandIncludes, not by Build; includes nest 8 deep at most
//   class <id> <name> [extends <base>]   an ActionScript 2 class as the usual tools write one: an exported sprite
//     function <name>(<param>, ...)      <id> ("__Packages.<name>", no frames) and, in the current frame of the
//       <statement> ...                  root, its init code (DoInitAction) defining _global.<name> when it is not
//     end                                defined yet: the constructor (the function named as the class; none: an
//     function <method>(<param>, ...)    empty one; a subclass's calls super() first unless it calls super), the
//       ...                              methods on its prototype (hidden from for-in), `static function` and
//     end                                `static <name> = <expr>` on the class, Extends for the base class. In its
//     static <name> = <expr>             functions `this` and `super` are the object and its base class (this
//   end                                  and super preloaded into registers): super(...) calls the base class's
//                                        constructor, super.<method>(...) its method
// Statements:
//   set <target> = <expr>            target: a parameter or local, a timeline variable (name), or a member of
//                                    a clip or object: a.b.c, a[<expr>] (clip members: _x, _y, _xscale,
//                                    _yscale, _alpha, _visible, _rotation, a text field's text, variables)
//   var <name> [= <expr>]            a local (locals and parameters live in registers)
//   if <expr> / else / endif         while <expr> / endwhile          return [<expr>]
//   <expr>                           a call whose value is dropped: f(a, b), clip.gotoAndStop(2), ...
// Expressions: numbers, "strings" (\n a line break, \" a quote), true, false, undefined, null, names (locals,
// the timeline's variables and clips, _root, _parent, this), members a.b and a[<expr>], calls f(...) and
// a.b(...), arrays [<expr>, ...], objects {<name>: <expr>, ...} (InitObject), int(<expr>) (towards zero), trace(<expr>) (the Trace action), new Name(...) and
// new a.Name(...) (NewObject: a class of _global, or a built-in one; NewMethod), fscommand(<command>, <arguments>) (GetURL "FSCommand:..." when both are constant strings, else
// GetURL2), loadMovie(<address>, <target>) and loadMovieNum(<address>, <level>) (GetURL2), ExternalInterface (the
// path flash.external.ExternalInterface, as the tools compile it once imported), unary ! and -, and
// the binary operators (lowest first) ||, &&, == !=, < > <= >=, + - (+ joins when a side is a string), * / %. && and
// || evaluate both sides. A call's arguments (and an array's items) that are all constants, parameters or locals are
// pushed in one Push with their count. Timeline calls without an object (gotoAndStop(3), play()) act on the timeline
// the function was defined on. In on and onClipEvent blocks, var makes a variable of the timeline.
#include <cstdint>
#include <string>
#include <vector>

namespace SwfMake {

// The whole description in; the file's bytes out (FWS, or CWS when the description says "compressed yes").
// False with "line N: reason" when a line cannot be read. `path` receives the description's "file" line.
bool Build(const std::string& description, std::vector<uint8_t>* out, std::string* path, std::string* error);
// A description file larger than this is refused unread (the sample disc's are a few kilobytes).
const uint64_t kMaxDescriptionBytes = uint64_t(16) << 20;
// Build of a description file with its includes read in; false with its path and why it was not read, or the line
// it cannot read (in an included file: "<file>, line N (included at line M): why").
bool BuildFile(const std::string& descriptionPath, std::vector<uint8_t>* out, std::string* path, std::string* error);

// The description file's text with its includes read in, as BuildFile builds it (for a caller that changes it
// before Build); false with its path and why it, or a file it includes, could not be read.
bool ExpandIncludes(const std::string& descriptionPath, std::string* out, std::string* error);

// Compresses a plain movie (FWS) into its CWS form.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain);

}  // namespace SwfMake

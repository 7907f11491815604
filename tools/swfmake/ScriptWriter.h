#pragma once
// Compiles swfmake's function syntax (see SwfWriter.h) into movie action bytecode: a function becomes one
// DefineFunction2 action (parameters and locals in registers), a frame statement plain actions.
#include <cstdint>
#include <string>
#include <vector>

namespace SwfMake {

// `header` is "function <name>(<param>, ...)" (a dotted name, "function menu.play.onRelease()", sets an anonymous
// function as that member: a handler), `body` its statement lines (the "end" line left out). The
// DoAction tag's body out (the action records and the closing zero); false with the reason and the line (counted
// from `firstLine`, the header's) when a line cannot be read.
bool CompileFunction(const std::string& header, const std::vector<std::string>& body, int firstLine,
                     std::vector<uint8_t>* out, std::string* error);

// A class ("class <id> <name> [extends <base>]" and its lines up to its "end", see SwfWriter.h) as the usual tools
// compile it: the init code (the body of a DoInitAction tag after its sprite id) that defines _global.<name>,
// its constructor, prototype methods, statics and base class. `firstLine` is the header's line.
bool CompileClass(const std::string& name, const std::string& base, const std::vector<std::string>& body,
                  int firstLine, std::vector<uint8_t>* out, std::string* error);

// Statements run as code of an event (a button's "on" block, a clip's "onClipEvent" block), one a line (the first
// counted as `firstLine`): the action records and the closing zero. `var` makes a variable of the timeline.
bool CompileBlock(const std::vector<std::string>& lines, int firstLine, std::vector<uint8_t>* out, std::string* error);

// One statement run when its frame is reached ("action <statement>"), as a DoAction tag's body.
bool CompileStatement(const std::string& statement, std::vector<uint8_t>* out, std::string* error);

}  // namespace SwfMake

// The contract between the game and its movies, checked whole: every path the game's code sends a movie (the
// script functions it calls with Invoke, the variables and arrays it sets with SetVariable, SetVariableArray and
// SetVariableArraySize, and through every helper that hands a parameter of its own on as the path) is gathered
// from the sources, sent to the movies that receive it (the screen builders' tables, the movies the code makes
// itself, the objects it calls them through), and each movie of the sample disc must define the function on its
// root timeline, or read the variable (a field bound to it, or its code naming it). A path the code computes is
// followed to where it comes from (a name given literals, a condition, an array of literals), or named below as
// one this test cannot see; any other fails. Then each movie is played with the sends of its table in
// docs/flash-movies.md, and each must change what it draws unless the table says it shows nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Common/Tests/SourceText.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxMovie.h"
#include "FlashKit/NullRenderer.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

namespace fs = std::filesystem;
using SourceText::ReadAll;
using SourceText::Token;

const fs::path kDiscSources = SourceText::DiscSources();
const fs::path kSourceTree = SourceText::SourceTree();

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- What the game sends ---------------------------------------------------------------------------------

// The calls that send a movie a path: the movie player's own (and the kit view's, which the player's call),
// and the helpers found in the sources that hand a parameter of theirs to one of them as its path.
struct Sender {
    std::string name;
    size_t pathArgument;
    bool function;         // a script function (Invoke), else a variable
    int receiverArgument;  // the argument that is the screen called, or -1
};
const Sender kPlayerSenders[] = {
    {"Invoke", 0, true, -1},
    {"SetVariable", 0, false, -1},
    {"SetVariableArray", 0, false, -1},
    {"SetVariableArraySize", 0, false, -1},
};

// Paths the code computes from what this test cannot see, by the file, the function and the name the path is
// computed from, and why.
struct Unseen {
    const char* file;
    const char* function;
    const char* name;
    const char* why;
};
const Unseen kUnseen[] = {
    {"FlashMoviePlayer", "GetLocalMousePos", "path",
     "\"GetLocalMousePos\" answers in variables under the clip path the movie itself names in the call"},
};

// Calls made on another object than the screen's own movie, by the file and what they are called on (for a
// helper called without an object, the helper's name): the movies, or "class <Name>" for the movies the game
// makes for that screen class.
struct Receiver {
    const char* file;
    const char* receiver;
    const char* movies;
};
const Receiver kReceivers[] = {
    {"FlashManager", "m_BackgroundMovie", "backgrounds.swf"},
    {"FlashManager", "NotifyOverlay", "overlay.swf"},
    {"HudController", "hudFeedbackFlash_", "class HudFeedbackFlash"},
    {"PoseSnapshot", "m_HUDMovie", "class HudFlash"},
    {"StageEffects", "m_stageMovie", "class StageFlash"},
    {"NameEntry", "movie", "class PlayerSetupFlash class PlayerPhotoFlash"},
};

// One place in the code that sends a movie a path.
struct Site {
    std::string file;      // the source's stem ("DialogFlashMovie")
    std::string method;    // the function it is in ("GetAudioPrefs"), empty outside one
    std::string receiver;  // what it is called on; empty for the screen's own movie
    std::string path;      // the literal path
    std::string sender;    // the call that sends it ("Invoke", "NotifyOverlay")
    bool function = true;
};

struct Source {
    std::string stem;
    std::vector<Token> tokens;
};

std::vector<Source> AppSources() {
    std::vector<Source> sources;
    for (const fs::path& path : SourceText::GameSources(kSourceTree / "App"))
        sources.push_back({path.stem().string(), SourceText::Tokens(ReadAll(path))});
    return sources;
}

bool Is(const std::vector<Token>& t, size_t i, const char* text) { return i < t.size() && t[i].text == text; }

// The arguments of the call whose "(" is at `open`, each as its tokens; `close` receives the index of ")".
std::vector<std::vector<Token>> Arguments(const std::vector<Token>& t, size_t open, size_t* close) {
    std::vector<std::vector<Token>> args(1);
    int depth = 0;
    size_t i = open;
    for (; i < t.size(); ++i) {
        const std::string& s = t[i].text;
        if (t[i].kind == Token::Punct && (s == "(" || s == "[" || s == "{")) {
            if (depth++ == 0) continue;
        } else if (t[i].kind == Token::Punct && (s == ")" || s == "]" || s == "}")) {
            if (--depth == 0) break;
        } else if (depth == 1 && t[i].kind == Token::Punct && s == ",") {
            args.emplace_back();
            continue;
        }
        args.back().push_back(t[i]);
    }
    if (close) *close = i;
    if (args.size() == 1 && args[0].empty()) args.clear();
    return args;
}

// The index just past the bracket that closes the one at `open`.
size_t PastClose(const std::vector<Token>& t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        const std::string& s = t[i].text;
        if (t[i].kind != Token::Punct) continue;
        if (s == "(" || s == "[" || s == "{") ++depth;
        if ((s == ")" || s == "]" || s == "}") && --depth == 0) return i + 1;
    }
    return t.size();
}

// A function defined in a source: its name, its parameters' names in order, and its body's tokens.
struct Function {
    std::string name;
    std::vector<std::string> params;
    size_t body = 0, end = 0;
};

// The functions a source defines at namespace level ("Class::Method(...) {", "Name(...) {", a constructor's
// initialisers skipped), and the one each token is in (-1 outside any).
std::vector<Function> Functions(const std::vector<Token>& t, std::vector<int>* in) {
    std::vector<Function> functions;
    in->assign(t.size(), -1);
    std::vector<bool> braces;  // true for a namespace's
    Function pending;
    bool hasPending = false;
    int bodies = 0, current = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        (*in)[i] = current;
        if (bodies == 0 && t[i].kind == Token::Name && Is(t, i + 1, "(") && !hasPending && t[i].text != "namespace") {
            pending = Function();
            pending.name = t[i].text;
            size_t close = 0;
            for (const std::vector<Token>& p : Arguments(t, i + 1, &close)) {
                // The parameter's name: its last name before a default value.
                std::string name;
                for (const Token& token : p) {
                    if (token.text == "=") break;
                    if (token.kind == Token::Name) name = token.text;
                }
                pending.params.push_back(name);
            }
            hasPending = true;
            for (size_t j = i + 1; j < close && j < t.size(); ++j) (*in)[j] = current;
            i = close;
            continue;
        }
        if (t[i].kind != Token::Punct) continue;
        if (t[i].text == "{") {
            const bool space = (i >= 1 && Is(t, i - 1, "namespace")) || (i >= 2 && Is(t, i - 2, "namespace"));
            // A member's brace initialiser in a constructor's list ("count_{0}") opens no body.
            if (bodies == 0 && hasPending && i >= 1 && t[i - 1].kind == Token::Name && !space &&
                t[i - 1].text != "const" && t[i - 1].text != "override" && t[i - 1].text != "noexcept") {
                const size_t past = PastClose(t, i);
                for (size_t j = i; j < past; ++j) (*in)[j] = current;
                i = past - 1;
                continue;
            }
            braces.push_back(space);
            if (!space) {
                if (bodies == 0 && hasPending) {
                    pending.body = i + 1;
                    functions.push_back(pending);
                    current = int(functions.size()) - 1;
                }
                ++bodies;
            }
            hasPending = false;
        } else if (t[i].text == "}" && !braces.empty()) {
            if (!braces.back() && --bodies == 0) {
                if (current >= 0) functions[size_t(current)].end = i;
                current = -1;
            }
            braces.pop_back();
        } else if (t[i].text == ";" && bodies == 0) {
            hasPending = false;
        }
    }
    return functions;
}

// The string literals of `name[...] = { ... }` in a source.
std::vector<std::string> ArrayLiterals(const Source& source, const std::string& name) {
    const std::vector<Token>& t = source.tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].text != name || !Is(t, i + 1, "[")) continue;
        size_t j = i + 1;
        while (j < t.size() && t[j].text != "=" && t[j].text != ";") ++j;
        if (!Is(t, j, "=") || !Is(t, j + 1, "{")) continue;
        std::vector<std::string> literals;
        for (size_t k = j + 2; k < t.size() && t[k].text != "}"; ++k)
            if (t[k].kind == Token::String) literals.push_back(t[k].text);
        return literals;
    }
    return {};
}

// The values given to `name` between `from` and `to`: "name = <expression>;" (a declaration's or an
// assignment's) and "<type> name(<expression>)" or "{...}" (a declaration's). False when the name is changed
// otherwise ("name += ...", "name.append(...)": any member called but those that only read it).
bool ValuesGiven(const std::vector<Token>& t, const std::string& name, size_t from, size_t to,
                 std::vector<std::vector<Token>>* values) {
    static const std::set<std::string> kReading = {"c_str", "data", "size", "length", "empty", "compare", "find"};
    for (size_t i = from; i < to && i < t.size(); ++i) {
        if (t[i].kind != Token::Name || t[i].text != name || (i > 0 && (Is(t, i - 1, ".") || Is(t, i - 1, ">"))))
            continue;
        if (Is(t, i + 1, ".") && i + 2 < t.size() && Is(t, i + 3, "(") && !kReading.count(t[i + 2].text)) return false;
        if (Is(t, i + 1, "=") && !Is(t, i + 2, "=")) {
            std::vector<Token> value;
            int depth = 0;
            for (size_t j = i + 2; j < t.size(); ++j) {
                const std::string& s = t[j].text;
                if (t[j].kind == Token::Punct && (s == "(" || s == "[" || s == "{")) ++depth;
                if (t[j].kind == Token::Punct && (s == ")" || s == "]" || s == "}")) --depth;
                if (depth < 0 || (depth == 0 && (s == ";" || s == ","))) break;
                value.push_back(t[j]);
            }
            values->push_back(value);
        } else if ((Is(t, i + 1, "(") || Is(t, i + 1, "{")) && i > 0 &&
                   (t[i - 1].kind == Token::Name || Is(t, i - 1, "*") || Is(t, i - 1, "&") || Is(t, i - 1, ">"))) {
            const size_t past = PastClose(t, i + 1);
            values->push_back(std::vector<Token>(t.begin() + long(i) + 2, t.begin() + long(past) - 1));
        } else if (i + 2 < t.size() && t[i + 1].kind == Token::Punct && Is(t, i + 2, "=") &&
                   std::string("+-*/%&|^<>").find(t[i + 1].text) != std::string::npos && !Is(t, i + 3, "=")) {
            return false;
        }
    }
    return true;
}

// The values given to `name` outside every function's body (a constant of the source), as ValuesGiven.
bool ValuesGivenOutsideFunctions(const std::vector<Token>& t, const std::vector<Function>& functions,
                                 const std::string& name, std::vector<std::vector<Token>>* values) {
    size_t from = 0;
    for (const Function& f : functions) {
        if (!ValuesGiven(t, name, from, f.body, values)) return false;
        from = f.end;
    }
    return ValuesGiven(t, name, from, t.size(), values);
}

// The literal paths an expression can give, in a function of a source: a literal, a name given literal paths
// (in the function before `at`, or else outside every function: another function's local of the same name is
// not this one), an element of an array of literals, either side of a condition; false (and the name it is
// computed from) for any other.
bool LiteralPaths(const Source& source, const std::vector<Function>& functions, const Function* function, size_t at,
                  std::vector<Token> expr, std::vector<std::string>* paths, std::string* from, int depth = 0) {
    const std::vector<Token>& t = source.tokens;
    while (expr.size() >= 2 && expr.front().text == "(" && expr.back().text == ")") {
        expr = std::vector<Token>(expr.begin() + 1, expr.end() - 1);
    }
    if (from->empty())
        for (const Token& token : expr)
            if (token.kind == Token::Name) {
                *from = token.text;
                break;
            }
    if (expr.size() == 1 && expr[0].kind == Token::String) {
        paths->push_back(expr[0].text);
        return true;
    }
    if (depth > 4 || expr.empty()) return false;
    // Either side of "condition ? a : b".
    int level = 0;
    for (size_t i = 0; i < expr.size(); ++i) {
        const std::string& s = expr[i].text;
        if (s == "(" || s == "[") ++level;
        if (s == ")" || s == "]") --level;
        if (level != 0 || s != "?") continue;
        int nested = 0;
        for (size_t j = i + 1; j < expr.size(); ++j) {
            const std::string& c = expr[j].text;
            if (c == "?" || c == "(") ++nested;
            if (c == ")") --nested;
            if (c == ":" && nested == 0 && !Is(expr, j + 1, ":") && !(j > 0 && Is(expr, j - 1, ":"))) {
                return LiteralPaths(source, functions, function, at,
                                    std::vector<Token>(expr.begin() + long(i) + 1, expr.begin() + long(j)), paths, from,
                                    depth + 1) &&
                       LiteralPaths(source, functions, function, at,
                                    std::vector<Token>(expr.begin() + long(j) + 1, expr.end()), paths, from, depth + 1);
            }
            if (c == ":" && nested > 0) --nested;
        }
        return false;
    }
    if (expr[0].kind != Token::Name) return false;
    const std::string name = expr[0].text;
    // An element of an array of literals.
    if (Is(expr, 1, "[") && PastClose(expr, 1) == expr.size()) {
        const std::vector<std::string> literals = ArrayLiterals(source, name);
        paths->insert(paths->end(), literals.begin(), literals.end());
        return !literals.empty();
    }
    // A name, or its text ("name.c_str()").
    const bool text = expr.size() == 5 && Is(expr, 1, ".") && Is(expr, 2, "c_str") && Is(expr, 3, "(") && Is(expr, 4, ")");
    if (expr.size() != 1 && !text) return false;
    std::vector<std::vector<Token>> values;
    if (function && !ValuesGiven(t, name, function->body, at, &values)) return false;
    if (values.empty() && !ValuesGivenOutsideFunctions(t, functions, name, &values)) return false;
    if (values.empty()) return false;
    for (const std::vector<Token>& value : values)
        if (!LiteralPaths(source, functions, function, at, value, paths, from, depth + 1)) return false;
    return true;
}

// What is sent at one call of a sender.
struct Send {
    std::vector<std::string> paths;  // the literal paths it sends
    int parameter = -1;              // or the parameter of its function it hands on as its path
    std::string computedFrom;        // or the name a path it cannot follow is computed from
};

// The calls of the senders in a source, each with what it sends; sends of a helper's own parameter make the
// helper a sender (added to `senders`; `grew` says so).
struct Call {
    size_t at;
    const Sender* sender;
    std::vector<std::vector<Token>> args;
    std::string receiver;
    int function;  // the function it is in (an index of `functions`), or -1
};
std::vector<Call> SenderCalls(const Source& source, const std::vector<Sender>& senders, const std::vector<int>& in) {
    std::vector<Call> calls;
    const std::vector<Token>& t = source.tokens;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Name || !Is(t, i + 1, "(")) continue;
        const Sender* sender = nullptr;
        for (const Sender& s : senders)
            if (t[i].text == s.name) sender = &s;
        if (!sender) continue;
        Call call{i, sender, Arguments(t, i + 1, nullptr), "", in[i]};
        if (call.args.size() <= sender->pathArgument) continue;
        // A declaration ("const char* path", "std::string path") sends nothing.
        const std::vector<Token>& path = call.args[sender->pathArgument];
        const size_t n = path.size();
        if (n == 0 || path[0].text == "const" ||
            (n >= 2 && path[n - 1].kind == Token::Name &&
             (path[n - 2].kind == Token::Name || path[n - 2].text == "*" || path[n - 2].text == "&")))
            continue;
        // What it is called on: the screen's own movie for none, "this" and "GetMovieView()".
        if (i >= 2 && Is(t, i - 1, ".")) {
            call.receiver = t[i - 2].text;
        } else if (i >= 3 && Is(t, i - 1, ">") && Is(t, i - 2, "-")) {
            call.receiver = t[i - 3].text;
            if (call.receiver == ")" && i >= 6 && Is(t, i - 4, "(") && Is(t, i - 5, "GetMovieView")) call.receiver.clear();
        } else if (sender->receiverArgument >= 0 && size_t(sender->receiverArgument) < call.args.size() &&
                   !call.args[size_t(sender->receiverArgument)].empty()) {
            call.receiver = call.args[size_t(sender->receiverArgument)][0].text;
        }
        if (call.receiver == "this") call.receiver.clear();
        calls.push_back(call);
    }
    return calls;
}

Send WhatIsSent(const Source& source, const Call& call, const std::vector<Function>& functions) {
    Send send;
    const std::vector<Token>& path = call.args[call.sender->pathArgument];
    const Function* function = call.function >= 0 ? &functions[size_t(call.function)] : nullptr;
    if (function && path.size() == 1 && path[0].kind == Token::Name) {
        for (size_t p = 0; p < function->params.size(); ++p)
            if (function->params[p] == path[0].text) send.parameter = int(p);
        if (send.parameter >= 0) return send;
    }
    if (!LiteralPaths(source, functions, function, call.at, path, &send.paths, &send.computedFrom)) send.paths.clear();
    if (send.paths.empty() && send.computedFrom.empty()) send.computedFrom = "?";
    return send;
}

// ---- Which movies each screen class plays ------------------------------------------------------------------

// Each class's direct bases, from "class Name : public Base, ... {".
std::map<std::string, std::vector<std::string>> ClassBases(const std::vector<Source>& sources) {
    std::map<std::string, std::vector<std::string>> bases;
    for (const Source& source : sources) {
        const std::vector<Token>& t = source.tokens;
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            if (t[i].text != "class" || t[i + 1].kind != Token::Name || !Is(t, i + 2, ":") || Is(t, i + 3, ":"))
                continue;
            std::vector<std::string>& list = bases[t[i + 1].text];
            std::string last;
            for (size_t j = i + 3; j < t.size() && t[j].text != "{" && t[j].text != ";"; ++j) {
                if (t[j].text == ",") {
                    list.push_back(last);
                    last.clear();
                } else if (t[j].kind == Token::Name && t[j].text != "public") {
                    last = t[j].text;  // the last part of a qualified name
                }
            }
            if (!last.empty()) list.push_back(last);
        }
    }
    return bases;
}

// The class and every class it derives from.
std::set<std::string> Lineage(const std::string& name, const std::map<std::string, std::vector<std::string>>& bases) {
    std::set<std::string> all = {name};
    std::vector<std::string> open = {name};
    while (!open.empty()) {
        const std::string next = open.back();
        open.pop_back();
        auto found = bases.find(next);
        if (found == bases.end()) continue;
        for (const std::string& base : found->second)
            if (all.insert(base).second) open.push_back(base);
    }
    return all;
}

// The first token after `from` of the body of the function `name` defined in the source (npos when none).
size_t BodyOf(const std::vector<Token>& t, const std::string& name) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].text != name || !Is(t, i + 1, "(") || (i > 0 && Is(t, i - 1, ","))) continue;
        size_t close = 0;
        Arguments(t, i + 1, &close);
        size_t j = close + 1;
        while (j < t.size() && t[j].kind == Token::Name) ++j;  // const, override
        if (Is(t, j, "{")) return j + 1;
    }
    return std::string::npos;
}

// The class a builder function makes: the first "new Class(" in its body, or in the body of the helper it
// returns through ("return Plain(path, flags)").
std::string BuiltClass(const std::vector<Token>& t, const std::string& function, int depth = 0) {
    const size_t body = BodyOf(t, function);
    if (body == std::string::npos || depth > 2) return "";
    for (size_t i = body; i < t.size() && t[i].text != "}"; ++i) {
        if (t[i].text == "new") {
            size_t j = i + 1;
            while (j + 2 < t.size() && Is(t, j + 1, ":") && Is(t, j + 2, ":")) j += 3;
            return t[j].text;
        }
        if (t[i].text == "return" && i + 2 < t.size() && t[i + 1].kind == Token::Name && Is(t, i + 2, "("))
            return BuiltClass(t, t[i + 1].text, depth + 1);
    }
    return "";
}

// A builder's table: {"name.swf", &Builder::BuildX} rows, each with the class its builder function makes.
std::vector<std::pair<std::string, std::string>> BuilderTable(const Source& source) {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<Token>& t = source.tokens;
    for (size_t i = 0; i + 6 < t.size(); ++i) {
        if (!Is(t, i, "{") || t[i + 1].kind != Token::String || !Is(t, i + 2, ",") || !Is(t, i + 3, "&")) continue;
        size_t j = i + 4;
        while (j + 2 < t.size() && Is(t, j + 1, ":") && Is(t, j + 2, ":")) j += 3;
        rows.push_back({t[i + 1].text, BuiltClass(t, t[j].text)});
    }
    return rows;
}

// The file name a constructor argument stands for: a literal, or a name given a value in the same source
// ("HUD_FILENAME = "flash/hud.swf"", "name = std::string("AAA/ZuzEzido") + code + ".swf""), the parts it
// computes written as "*".
std::vector<std::string> MovieNames(const std::vector<Token>& t, const std::vector<Token>& argument) {
    std::vector<std::string> names;
    for (const Token& token : argument)
        if (token.kind == Token::String && token.text.find(".swf") != std::string::npos) names.push_back(token.text);
    if (!names.empty() || argument.empty() || argument[0].kind != Token::Name) return names;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].text != argument[0].text || !Is(t, i + 1, "=")) continue;
        std::string pattern;
        bool computed = false;
        for (size_t j = i + 2; j < t.size() && t[j].text != ";"; ++j) {
            if (t[j].kind == Token::String) {
                if (computed && !pattern.empty()) pattern += "*";
                pattern += t[j].text;
                computed = false;
            } else if (t[j].kind == Token::Name && !Is(t, j + 1, ":") && !Is(t, j + 1, "(") && t[j].text != "std") {
                computed = true;
            } else if (Is(t, j, "(") && j > 0 && t[j - 1].kind == Token::Name && t[j - 1].text != "string") {
                computed = true;
            }
        }
        if (pattern.find(".swf") != std::string::npos) names.push_back(pattern);
    }
    return names;
}

// Movies the game makes itself, outside the builders: "new Class(<a file name>, ...)" with the name in one of
// its arguments.
std::vector<std::pair<std::string, std::string>> MoviesMadeDirectly(const std::vector<Source>& sources) {
    std::vector<std::pair<std::string, std::string>> made;
    for (const Source& source : sources) {
        const std::vector<Token>& t = source.tokens;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].text != "new") continue;
            size_t j = i + 1;
            while (j + 2 < t.size() && Is(t, j + 1, ":") && Is(t, j + 2, ":")) j += 3;
            if (!Is(t, j + 1, "(")) continue;
            for (const std::vector<Token>& argument : Arguments(t, j + 1, nullptr))
                for (const std::string& name : MovieNames(t, argument)) made.push_back({name, t[j].text});
        }
    }
    return made;
}

// "flash/hud.swf" matches "hud.swf"; "AAA/ZuzEzido*.swf" matches "AAA/ZuzEzidoDE.swf".
bool NameMatches(const std::string& pattern, const std::string& movie) {
    std::string p = pattern.compare(0, 6, "flash/") == 0 ? pattern.substr(6) : pattern;
    const size_t star = p.find('*');
    if (star == std::string::npos) return p == movie;
    return movie.size() >= p.size() - 1 && movie.compare(0, star, p, 0, star) == 0 &&
           movie.compare(movie.size() - (p.size() - star - 1), std::string::npos, p, star + 1) == 0;
}

// ---- What the movies define --------------------------------------------------------------------------------

struct MovieDefinitions {
    std::set<std::string> functions;  // on the root timeline
    std::set<std::string> read;       // root variables a field shows or the code names
};

// The names in one line of a movie's code, strings left out: root-level code reads every name it uses (but not
// a parameter, a local, or the variable a "set" only writes); a sprite's code reads what it names under _root.
void ReadNames(const std::string& line, bool root, const std::set<std::string>& locals, MovieDefinitions* movie) {
    std::vector<Token> t = SourceText::Tokens(line);
    size_t from = 0;
    if (Is(t, 0, "set")) {
        from = 1;
        if (Is(t, 2, "=")) from = 3;                                           // set name = ...
        if (Is(t, 1, "_root") && Is(t, 2, ".") && Is(t, 4, "=")) from = 5;  // set _root.name = ...
    }
    if (Is(t, 0, "var")) from = 2;
    for (size_t i = from; i < t.size(); ++i) {
        if (t[i].kind != Token::Name) continue;
        if (i >= 2 && Is(t, i - 1, ".") && Is(t, i - 2, "_root")) {
            movie->read.insert(t[i].text);
        } else if (root && !(i >= 1 && Is(t, i - 1, ".")) && !locals.count(t[i].text)) {
            movie->read.insert(t[i].text);
        }
    }
}

// A movie description (tools/swfmake's format) read for its root functions and the variables it reads.
MovieDefinitions ReadMovie(const std::string& description) {
    MovieDefinitions movie;
    std::map<std::string, std::string> fieldVariables;  // field id -> variable
    std::set<std::string> placedAtRoot;
    std::set<std::string> locals;
    bool inSprite = false, inFunction = false;
    std::string line;
    for (size_t at = 0; at < description.size();) {
        size_t end = description.find('\n', at);
        if (end == std::string::npos) end = description.size();
        line = description.substr(at, end - at);
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        const std::vector<Token> t = SourceText::Tokens(line);
        const std::string& command = t[0].text;
        if (inFunction) {
            if (command == "end") {
                inFunction = false;
                continue;
            }
            if (command == "var" && t.size() > 1) locals.insert(t[1].text);
            ReadNames(line, !inSprite, locals, &movie);
        } else if (command == "function" && t.size() > 1) {
            inFunction = true;
            if (!inSprite) movie.functions.insert(t[1].text);
            locals.clear();
            for (size_t i = 2; i < t.size(); ++i)
                if (t[i].kind == Token::Name) locals.insert(t[i].text);
        } else if (command == "action") {
            ReadNames(line.substr(6), !inSprite, {}, &movie);
        } else if (command == "sprite") {
            inSprite = true;
        } else if (command == "end") {
            inSprite = false;
        } else if (command == "field" && t.size() > 1) {
            for (size_t i = 2; i + 1 < t.size(); ++i)
                if (t[i].text == "var") {
                    std::string name = line.substr(line.find(" var ") + 5);
                    name = name.substr(0, name.find(' '));
                    if (name.compare(0, 6, "_root.") == 0) name = name.substr(6);
                    fieldVariables[t[1].text] = name;
                }
        } else if (command == "place" && t.size() > 2 && !inSprite) {
            placedAtRoot.insert(t[2].text);
        }
    }
    for (const auto& field : fieldVariables)
        if (placedAtRoot.count(field.first)) movie.read.insert(field.second);
    return movie;
}

// The sample disc's movies by the name the game loads them by ("hud.swf", "AAA/ZuzEzidoDE.swf"), with their
// descriptions as swfmake builds them (what they include read in; the included files are no movies).
std::map<std::string, std::string> SampleMovies() {
    std::map<std::string, std::string> movies;
    const fs::path folder = kDiscSources / "movies";
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        const std::string parent = entry.path().parent_path().filename().string();
        if (parent == "common") continue;
        const std::string name = entry.path().stem().string() + ".swf";
        std::string description, error;
        EXPECT_TRUE(SwfMake::ExpandIncludes(entry.path().string(), &description, &error)) << error;
        movies[parent == "AAA" ? "AAA/" + name : name] = description;
    }
    return movies;
}

std::string FileName(const std::string& movie) { return movie.substr(movie.find_last_of('/') + 1); }

// The calls each sample movie makes, by the movie's file name in small letters ("zuzezidoen.swf"): those its own
// code makes (`ExternalInterface.call("<Name>"`) and those the sample scripts make for it.
std::map<std::string, std::set<std::string>> ScriptedCalls() {
    std::map<std::string, std::set<std::string>> calls;
    const std::string made = "ExternalInterface.call(\"";
    for (const auto& movie : SampleMovies()) {
        const std::string& code = movie.second;
        for (size_t at = code.find(made); at != std::string::npos; at = code.find(made, at + 1)) {
            const size_t from = at + made.size(), to = code.find('"', from);
            if (to != std::string::npos) calls[Lower(FileName(movie.first))].insert(code.substr(from, to - from));
        }
    }
    for (const auto& entry : fs::directory_iterator(kDiscSources)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt" || name.find("script") == std::string::npos) continue;
        std::istringstream lines(ReadAll(entry.path()));
        std::string at, command, file, verb, call;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            if (words >> at >> command >> file >> verb >> call && command == "movie" &&
                (verb == "call" || verb == "call-if-shown"))
                calls[Lower(file)].insert(call);
        }
    }
    return calls;
}

// ---- The contract --------------------------------------------------------------------------------------------

struct Requirement {
    std::string path;  // as the game sends it
    bool function;
    std::string where;  // the source that sends it
};

// What the game sends each sample movie, and what the test could not follow.
struct Contract {
    std::map<std::string, std::vector<Requirement>> byMovie;
    std::vector<std::string> unplaced;  // sends this test cannot tell the movie of
    std::set<std::string> unseen;       // computed paths it cannot see
};

Contract GatherContract(const std::vector<std::string>& movies, const std::vector<Source>& sources) {
    Contract contract;
    const auto bases = ClassBases(sources);
    auto isScreen = [&](const std::string& name) { return Lineage(name, bases).count("FlashMoviePlayer") != 0; };

    // Each movie's screen class: made directly, then the console builder's rows, then the common builder's,
    // then the common builder's plain screen for any other name.
    std::vector<std::pair<std::string, std::string>> direct = MoviesMadeDirectly(sources), console, common;
    for (const Source& source : sources) {
        auto& table = source.stem == "WiiFlashMovieBuilder" ? console : common;
        if (source.stem == "WiiFlashMovieBuilder" || source.stem == "FlashMovieBuilder") {
            const auto rows = BuilderTable(source);
            table.insert(table.end(), rows.begin(), rows.end());
        }
    }
    std::map<std::string, std::string> classOf;
    for (const std::string& movie : movies) {
        std::string made;
        for (const auto* rows : {&direct, &console, &common}) {
            for (const auto& row : *rows)
                if (made.empty() && NameMatches(row.first, movie)) made = row.second;
        }
        classOf[movie] = made.empty() ? "AppFlashMovie" : made;
    }
    auto moviesOfClass = [&](const std::string& name) {
        std::vector<std::string> out;
        for (const auto& m : classOf)
            if (Lineage(m.second, bases).count(name)) out.push_back(m.first);
        return out;
    };

    // The calls the screen base answers for every screen: what their handlers send reaches only the movies
    // that make the call.
    std::map<std::string, std::string> handlerCalls;  // "AppFlashMovie::GetAudioPrefs" -> "GetAudioPrefs"
    for (const Source& source : sources) {
        if (source.stem != "AppFlashMovie" && source.stem != "FlashMoviePlayer") continue;
        const std::vector<Token>& t = source.tokens;
        for (size_t i = 0; i + 6 < t.size(); ++i)
            if (Is(t, i, "{") && t[i + 1].kind == Token::String && Is(t, i + 2, ",") && Is(t, i + 3, "&") &&
                Is(t, i + 5, ":") && Is(t, i + 6, ":") && i + 7 < t.size())
                handlerCalls[source.stem + "::" + t[i + 7].text] = t[i + 1].text;
    }
    auto scripted = ScriptedCalls();

    // The senders: the player's calls, then every helper that hands a parameter of its own on to one as its
    // path, found until no more are (a helper's helper too).
    std::vector<Sender> senders(std::begin(kPlayerSenders), std::end(kPlayerSenders));
    std::vector<std::vector<Function>> functions(sources.size());
    std::vector<std::vector<int>> in(sources.size());
    for (size_t f = 0; f < sources.size(); ++f) functions[f] = Functions(sources[f].tokens, &in[f]);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t f = 0; f < sources.size(); ++f) {
            for (const Call& call : SenderCalls(sources[f], senders, in[f])) {
                const Send send = WhatIsSent(sources[f], call, functions[f]);
                if (send.parameter < 0) continue;
                const Function& helper = functions[f][size_t(call.function)];
                bool known = false;
                for (const Sender& s : senders) known = known || s.name == helper.name;
                if (known) continue;
                // The helper's callers name the screen it calls when it calls a parameter of its own.
                int receiver = -1;
                for (size_t p = 0; p < helper.params.size(); ++p)
                    if (!call.receiver.empty() && helper.params[p] == call.receiver) receiver = int(p);
                senders.push_back({helper.name, size_t(send.parameter), call.sender->function, receiver});
                grew = true;
                break;  // the list of senders moved: look again
            }
            if (grew) break;
        }
    }

    std::vector<Site> sites;
    for (size_t f = 0; f < sources.size(); ++f) {
        const Source& source = sources[f];
        for (const Call& call : SenderCalls(source, senders, in[f])) {
            const Send send = WhatIsSent(source, call, functions[f]);
            // A helper's own parameter: its callers' paths are sites of their own.
            if (send.parameter >= 0) continue;
            Site site;
            site.file = source.stem;
            site.method = call.function >= 0 ? functions[f][size_t(call.function)].name : std::string();
            site.receiver = call.receiver;
            site.sender = call.sender->name;
            site.function = call.sender->function;
            if (send.paths.empty()) {
                const Unseen* unseen = nullptr;
                for (const Unseen& u : kUnseen)
                    if (site.file == u.file && site.method == u.function && send.computedFrom == u.name) unseen = &u;
                if (unseen) {
                    contract.unseen.insert(site.file + ": " + unseen->why);
                } else {
                    contract.unplaced.push_back(site.file + ": " + site.sender + " of a path computed from " +
                                                send.computedFrom + (site.method.empty() ? "" : " in " + site.method));
                }
                continue;
            }
            for (const std::string& path : send.paths) {
                site.path = path;
                sites.push_back(site);
            }
        }
    }

    for (const Site& site : sites) {
        std::vector<std::string> to;
        if (site.receiver.empty() && isScreen(site.file)) {
            // The screen's own movies; a reply of the screen base goes only to the movies that make its call.
            const auto handler = handlerCalls.find(site.file + "::" + site.method);
            for (const std::string& movie : moviesOfClass(site.file))
                if (handler == handlerCalls.end() || scripted[Lower(FileName(movie))].count(handler->second))
                    to.push_back(movie);
        } else {
            // Called on another object, or through a helper in a file of no screen: the table says where.
            const std::string& through = site.receiver.empty() ? site.sender : site.receiver;
            const Receiver* receiver = nullptr;
            for (const Receiver& r : kReceivers)
                if (site.file == r.file && through == r.receiver) receiver = &r;
            if (!receiver) {
                contract.unplaced.push_back(site.file + ": " + site.path + " sent through " + through);
                continue;
            }
            std::istringstream words(receiver->movies);
            for (std::string word; words >> word;) {
                if (word != "class") {
                    to.push_back(word);
                } else if (words >> word) {
                    for (const std::string& movie : moviesOfClass(word)) to.push_back(movie);
                }
            }
        }
        for (const std::string& movie : to) contract.byMovie[movie].push_back({site.path, site.function, site.file});
    }
    return contract;
}

// What a movie lacks of what the game sends it, one line each: "function _root.setTitle (DialogFlashMovie)".
std::set<std::string> Missing(const std::vector<Requirement>& sent, const MovieDefinitions& movie) {
    std::set<std::string> missing;
    for (const Requirement& r : sent) {
        const std::string name = r.path.compare(0, 6, "_root.") == 0 ? r.path.substr(6) : r.path;
        const bool has = name.find('.') == std::string::npos &&
                         (r.function ? movie.functions.count(name) != 0 : movie.read.count(name) != 0);
        if (!has) missing.insert((r.function ? "function " : "variable ") + r.path + " (" + r.where + ")");
    }
    return missing;
}

// What sample movies do not read yet of what the game sends them, by movie ("*" any text) and what it lacks.
// An entry the movie no longer lacks fails the test, so the list can only shrink.
struct Gap {
    const char* movie;
    const char* lacks;
};
const Gap kGaps[] = {
    {"AAA/ZuzEzido*.swf", "variable _root.widescreen (StrapReminder)"},
};

class MovieContractTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        movies_ = new std::map<std::string, std::string>(SampleMovies());
        std::vector<std::string> names;
        for (const auto& movie : *movies_) names.push_back(movie.first);
        contract_ = new Contract(GatherContract(names, AppSources()));
    }
    static void TearDownTestSuite() {
        delete movies_;
        delete contract_;
        movies_ = nullptr;
        contract_ = nullptr;
    }
    static std::set<std::string> Sent(const std::string& movie) {
        std::set<std::string> paths;
        for (const Requirement& r : contract_->byMovie[movie]) paths.insert(r.path);
        return paths;
    }
    static std::map<std::string, std::string>* movies_;
    static Contract* contract_;
};
std::map<std::string, std::string>* MovieContractTest::movies_ = nullptr;
Contract* MovieContractTest::contract_ = nullptr;

// Every way the game sends is followed: a literal path, a helper's callers, an array of paths, a call on
// another object, the screen builders' classes and their bases, movies the game makes itself (by a name it
// computes too), and a reply of the screen base to a call the scripts make for one movie only.
TEST_F(MovieContractTest, TheGameSendsAreGatheredWhereverTheyAreMade) {
    EXPECT_TRUE(contract_->unplaced.empty()) << "sends this test cannot place: "
                                             << ::testing::PrintToString(contract_->unplaced);
    // Said, not checked: what the test cannot see.
    for (const std::string& unseen : contract_->unseen) std::printf("not checked: %s\n", unseen.c_str());
    EXPECT_EQ(1u, contract_->unseen.size());
    const struct {
        const char* movie;
        std::vector<std::string> sent;
    } expected[] = {
        {"dialogmessage.swf", {"_root.showDialog", "_root.setTitle", "_root.setMessage", "_root.setState"}},
        {"dialogfacebook.swf", {"_root.setTitle", "_root.setLabels"}},
        {"overlay.swf", {"_root.ShowNotificationString", "_root.IsVisible", "_root.HideNotification"}},
        {"exceptionhandler.swf", {"_root.title", "_root.buttonCText", "_root.numButtons"}},
        {"hud.swf", {"_root.setPlayerName", "_root.photoCountdown"}},
        {"feedback.swf", {"_root.setPlayerScreen", "_root.pauseAudio"}},
        {"stage.swf", {"_root.crossfade"}},
        {"backgrounds.swf", {"_root.setBackground"}},
        {"top10.swf", {"_root.setLoadingDone", "forceLocalLeaderboard"}},
        {"results.swf", {"_root.setBonusText"}},
        {"playersetup.swf", {"_root.updatePlayerName"}},
        {"pause.swf", {"_root.quitConfirmed", "_root.setCalibrateButtonEnabled"}},
        {"trackselect.swf", {"_root.trackFiles", "_root.updateTrackList"}},
        {"iconstrip.swf", {"_root.iconNames", "_root.setupIcons"}},
        {"AAA/ZuzEzidoDE.swf", {"_root.widescreen"}},
        {"optionsaudio.swf", {"_root.speechVolume", "_root.sfxVolume"}},
    };
    for (const auto& e : expected) {
        const std::set<std::string> sent = Sent(e.movie);
        for (const std::string& path : e.sent) EXPECT_TRUE(sent.count(path)) << e.movie << " is not sent " << path;
    }
    // The screen base's reply to "GetAudioPrefs" goes to the movies the scripts make that call for.
    EXPECT_FALSE(Sent("results.swf").count("_root.speechVolume"));
}

TEST_F(MovieContractTest, EverySampleMovieDefinesWhatTheGameSendsIt) {
    ASSERT_GE(movies_->size(), 40u);
    std::set<std::pair<std::string, std::string>> gapsSeen;
    for (const auto& movie : *movies_) {
        for (const std::string& lacks : Missing(contract_->byMovie[movie.first], ReadMovie(movie.second))) {
            bool known = false;
            for (const Gap& gap : kGaps)
                if (NameMatches(gap.movie, movie.first) && lacks == gap.lacks) known = true;
            if (known) {
                gapsSeen.insert({movie.first, lacks});
            } else {
                ADD_FAILURE() << movie.first << " lacks " << lacks;
            }
        }
    }
    for (const Gap& gap : kGaps) {
        for (const auto& movie : *movies_) {
            if (!NameMatches(gap.movie, movie.first)) continue;
            EXPECT_TRUE(gapsSeen.count({movie.first, gap.lacks}))
                << movie.first << " no longer lacks " << gap.lacks << ": take it off the list of gaps";
        }
    }
}

// A movie that loses a function or a variable the game sends it fails the check: the function taken out,
// moved into a sprite (not the root's) or misspelt, the variable's field unbound, or the variable only written.
TEST_F(MovieContractTest, AMovieThatLosesAFunctionOrAVariableFails) {
    const struct {
        const char* movie;
        const char* from;
        const char* to;
        const char* lacks;
    } cases[] = {
        {"dialogmessage.swf", "function setTitle(", "function setTitleText(",
         "function _root.setTitle (DialogFlashMovie)"},
        {"dialogmessage.swf", "function setMessage(", "sprite 99\nfunction setMessage(",
         "function _root.setMessage (DialogFlashMovie)"},
        {"overlay.swf", "function IsVisible(", "function isVisible(", "function _root.IsVisible (FlashManager)"},
        {"exceptionhandler.swf", "var title", "var heading", "variable _root.title (ExceptionHandler)"},
        {"awards.swf", "awardStates[n]", "awardStatus[n]", "variable _root.awardStates (AwardsFlash)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie + std::string(": ") + c.from);
        std::string description = movies_->at(c.movie);
        EXPECT_EQ(0u, Missing(contract_->byMovie[c.movie], ReadMovie(description)).count(c.lacks));
        const size_t at = description.find(c.from);
        ASSERT_NE(at, std::string::npos);
        const std::string to = c.to;
        description.replace(at, std::string(c.from).size(), to);
        if (to.compare(0, 6, "sprite") == 0) {
            const size_t functionEnd = description.find("\nend\n", at);
            description.insert(functionEnd + 5, "end\n");
        }
        EXPECT_EQ(1u, Missing(contract_->byMovie[c.movie], ReadMovie(description)).count(c.lacks));
    }
    // A variable the movie only writes is not read.
    MovieDefinitions written = ReadMovie("function f(a)\n  set title = a\n  set _root.message = a\nend\n");
    EXPECT_EQ(std::set<std::string>{}, written.read);
    EXPECT_EQ(std::set<std::string>{"f"}, written.functions);
}

// A new send is followed to where its path comes from, and one whose path cannot be followed fails the check: a
// literal held in a local, either side of a condition, an element of an array of literals, a helper's helper and a
// call through the kit's view are gathered (and the movie that does not have them lacks them); a path computed
// from anything else cannot be placed, nor one held in a local changed after its literal or in a name this
// function gives no value (another function's local of that name is not it).
TEST_F(MovieContractTest, ANewSendIsFollowedToWhereItsPathComesFrom) {
    const struct {
        const char* file;
        const char* code;
        const char* lacks;  // "<movie> <what it lacks>", or "" for a send that cannot be placed
    } cases[] = {
        {"HudFlash",
         "void HudFlash::SetHearts(u8) { Args args; const char* path = \"_root.setHearts\"; Invoke(path, args, nullptr); }",
         "hud.swf function _root.setHearts (HudFlash)"},
        {"HudFlash",
         "void HudFlash::SetHearts(u8) { Args args; const std::string path = std::string(\"_root.\") + \"setHearts\";"
         " Invoke(path.c_str(), args, nullptr); }",
         ""},
        {"HudFlash",
         "void HudFlash::SetHearts(const std::string& name) { Args args; Invoke((\"_root.\" + name).c_str(), args, nullptr); }",
         ""},
        {"HudFlash",
         "void HudFlash::SetHearts(bool big) { Args args; Send(big ? \"_root.bigHearts\" : \"_root.smallHearts\", args); }",
         "hud.swf function _root.smallHearts (HudFlash)"},
        {"HudFlash",
         "void HudFlash::Twice(const char* what, Args& args) { Send(what, args); Send(what, args); }"
         " void HudFlash::SetHearts(u8) { Args args; Twice(\"_root.setHearts\", args); }",
         "hud.swf function _root.setHearts (HudFlash)"},
        {"AwardsFlash", "void AwardsFlash::Count() { GetMovieView()->SetVariableArraySize(\"_root.awardCount\", 3); }",
         "awards.swf variable _root.awardCount (AwardsFlash)"},
        {"ExceptionHandler",
         "void ExceptionHandler::Lines() { static const char* const kLines[2] = {\"_root.lineA\", \"_root.lineB\"};"
         " for (int i = 0; i < 2; ++i) SetVariable(kLines[i], ASValue(1)); }",
         "exceptionhandler.swf variable _root.lineB (ExceptionHandler)"},
        // A name given a literal and then changed by a member of its own is computed.
        {"HudFlash",
         "void HudFlash::SetHearts(u8) { Args args; std::string path = \"_root.setPlayerName\"; path.append(\"s\");"
         " Invoke(path.c_str(), args, nullptr); }",
         ""},
        // Another function's local of the same name is not where this one's path comes from.
        {"HudFlash",
         "void HudFlash::SetHearts(u8) { Args args; const char* path = \"_root.setPlayerName\"; Invoke(path, args, nullptr); }"
         " void HudFlash::Replay(const std::vector<std::string>& pending) { Args args;"
         " for (const std::string& path : pending) Invoke(path.c_str(), args, nullptr); }",
         ""},
    };
    std::vector<std::string> names;
    for (const auto& movie : *movies_) names.push_back(movie.first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<Source> sources = AppSources();
        bool added = false;
        for (Source& source : sources) {
            if (source.stem != c.file || added) continue;
            const std::vector<Token> more = SourceText::Tokens(c.code);
            source.tokens.insert(source.tokens.end(), more.begin(), more.end());
            added = true;
        }
        ASSERT_TRUE(added);
        const Contract contract = GatherContract(names, sources);
        const std::string lacks = c.lacks;
        if (lacks.empty()) {
            EXPECT_EQ(1u, contract.unplaced.size()) << ::testing::PrintToString(contract.unplaced);
            continue;
        }
        EXPECT_TRUE(contract.unplaced.empty()) << ::testing::PrintToString(contract.unplaced);
        const std::string movie = lacks.substr(0, lacks.find(' '));
        EXPECT_EQ(1u, Missing(contract.byMovie.at(movie), ReadMovie(movies_->at(movie))).count(lacks.substr(movie.size() + 1)));
    }
}

// ---- What each movie shows of what it is sent ---------------------------------------------------------------

// One row of a movie's table in docs/flash-movies.md: what the game sends (a call "name(args)", a variable
// "name = value", an array "name = [values]", an array's length "name.length = n") and what that changes on the
// screen ("nothing..." for none).
struct ShownRow {
    std::vector<std::string> movies;  // the table's heading: names, or patterns ("AAA/ZuzEzido*.swf")
    std::string send, shows;
    int line = 0;
};

const fs::path kMoviesDoc = kSourceTree / "docs" / "flash-movies.md";

std::vector<ShownRow> ShownRows(const std::string& doc) {
    std::vector<ShownRow> rows;
    std::istringstream lines(doc);
    bool inSection = false;
    std::vector<std::string> movies;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.compare(0, 3, "## ") == 0) inSection = line == "## What the game sends each movie";
        if (!inSection) continue;
        if (line.compare(0, 4, "### ") == 0) {
            movies.clear();
            for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', line.find('`', at + 1) + 1)) {
                const size_t end = line.find('`', at + 1);
                if (end == std::string::npos) break;
                movies.push_back(line.substr(at + 1, end - at - 1));
            }
        } else if (line.compare(0, 3, "| `") == 0) {
            const size_t end = line.find("` |", 3);
            if (end == std::string::npos) continue;
            ShownRow row;
            row.movies = movies;
            row.send = line.substr(3, end - 3);
            row.shows = line.substr(end + 4);
            if (row.shows.size() >= 2 && row.shows.compare(row.shows.size() - 2, 2, " |") == 0)
                row.shows.resize(row.shows.size() - 2);
            row.line = number;
            rows.push_back(row);
        }
    }
    return rows;
}

// A row's send, read.
struct RowSend {
    enum Kind { Call, Variable, Array, Length } kind = Call;
    std::string name;  // without "_root."
    std::vector<GFxHost::Value> values;
};

// "1", "2.5", "true", "\"text\"" (the quotes' inside as it is), one a time; false for anything else.
bool ReadValue(std::string word, GFxHost::Value* value) {
    while (!word.empty() && word.front() == ' ') word.erase(0, 1);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        *value = GFxHost::Value::Str(word.substr(1, word.size() - 2));
        return true;
    }
    if (word == "true" || word == "false") {
        *value = GFxHost::Value::Bool(word == "true");
        return true;
    }
    char* end = nullptr;
    const double number = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0') return false;
    *value = GFxHost::Value::Num(number);
    return true;
}

// The values of "a, b, c", split at the commas outside quotes.
bool ReadValues(const std::string& list, std::vector<GFxHost::Value>* values) {
    std::string word;
    bool quoted = false;
    for (size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            if (word.find_first_not_of(' ') == std::string::npos) {
                if (i < list.size() || !values->empty()) return false;
                return true;
            }
            GFxHost::Value value;
            if (!ReadValue(word, &value)) return false;
            values->push_back(value);
            word.clear();
        } else {
            word += c;
        }
    }
    return !quoted;
}

bool ReadSend(const std::string& text, RowSend* send) {
    const size_t open = text.find('('), equals = text.find(" = ");
    if (open != std::string::npos && (equals == std::string::npos || open < equals)) {
        if (text.back() != ')') return false;
        send->kind = RowSend::Call;
        send->name = text.substr(0, open);
        if (!ReadValues(text.substr(open + 1, text.size() - open - 2), &send->values)) return false;
    } else if (equals != std::string::npos) {
        send->name = text.substr(0, equals);
        const std::string value = text.substr(equals + 3);
        GFxHost::Value one;
        if (send->name.size() > 7 && send->name.compare(send->name.size() - 7, 7, ".length") == 0) {
            send->kind = RowSend::Length;
            send->name.resize(send->name.size() - 7);
            if (!ReadValue(value, &one) || one.type != GFxHost::Value::Number) return false;
            send->values.push_back(one);
        } else if (!value.empty() && value.front() == '[' && value.back() == ']') {
            send->kind = RowSend::Array;
            if (!ReadValues(value.substr(1, value.size() - 2), &send->values)) return false;
        } else {
            send->kind = RowSend::Variable;
            if (!ReadValue(value, &one)) return false;
            send->values.push_back(one);
        }
    } else {
        return false;
    }
    if (send->name.compare(0, 6, "_root.") == 0) send->name.erase(0, 6);
    return !send->name.empty();
}

GFxValue ToValue(const GFxHost::Value& v) {
    switch (v.type) {
        case GFxHost::Value::Number: return GFxValue(v.number);
        case GFxHost::Value::Boolean: return GFxValue(v.boolean);
        case GFxHost::Value::String: return GFxValue(v.text.c_str());
        default: return GFxValue();
    }
}

// Sends a row to a view as the game's player would: the sends it makes, in the trace's words.
size_t Perform(GFxMovieView* view, const RowSend& send) {
    const std::string path = "_root." + send.name;
    std::vector<GFxValue> values;
    for (const GFxHost::Value& v : send.values) values.push_back(ToValue(v));
    switch (send.kind) {
        case RowSend::Call: view->Invoke(path.c_str(), nullptr, values.empty() ? nullptr : values.data(), UInt(values.size())); return 1;
        case RowSend::Variable: view->SetVariable(path.c_str(), values[0]); return 1;
        case RowSend::Length: view->SetVariableArraySize(path.c_str(), UInt(send.values[0].number)); return 1;
        case RowSend::Array:
            view->SetVariableArraySize(path.c_str(), UInt(values.size()));
            view->SetVariableArray(GFxMovieView::SA_Value, path.c_str(), 0, values.data(), UInt(values.size()));
            return 2;
    }
    return 0;
}

// The kit's system for playing the sample movies from their descriptions, each send weighed.
class SampleMoviePlayer {
public:
    SampleMoviePlayer() {
        GSystem::Init(GMemoryHeap::HeapDesc(0, 16, 0x4000, 0x4000, 0x40000, 0, 1, 0), &allocator_);
        opener_ = new MemoryOpener();
        loader_ = new GFxLoader(opener_);
        renderer_ = new NullRenderer();
        config_ = new GFxRenderConfig(renderer_);
        loader_->SetState(GFxState::State_RenderConfig, config_);
        images_ = new RowPictures();
        loader_->SetState(GFxState::State_ImageLoader, images_);
        GFxHost::SetWeighingSends(true);
    }
    ~SampleMoviePlayer() {
        GFxHost::SetWeighingSends(false);
        for (GFxMovieView* view : views_) view->Release();
        for (GFxMovieDef* def : defs_) def->Release();
        config_->Release();
        renderer_->Release();
        delete loader_;
        images_->Release();
        opener_->Release();
        GSystem::Destroy();
    }
    // A view of the movie the description makes, at its first frame; null when it cannot be made.
    GFxMovieView* Play(const std::string& name, const std::string& description) {
        std::vector<uint8_t> bytes;
        std::string path, error;
        if (!SwfMake::Build(description, &bytes, &path, &error)) {
            ADD_FAILURE() << name << ": " << error;
            return nullptr;
        }
        opener_->files[name] = bytes;
        GFxMovieDef* def = loader_->CreateMovie(name.c_str());
        if (!def) return nullptr;
        defs_.push_back(def);
        GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), true);
        views_.push_back(view);
        view->Display();
        return view;
    }

private:
    // The tables' pictures: a row of the top ten or the leaderboard gets the blank 128 x 128 picture the game
    // gives a player without a photo (its loading mark stays until the game says the picture is in).
    struct RowPictures : GFxImageLoader {
        GImageInfoBase* LoadImage(const char* url) override {
            if (std::string(url).compare(0, 13, "img://avatar_") != 0) return nullptr;
            GImage* image = new GImage(GImageBase::Image_ARGB_8888, 128, 128);
            GImageInfo* info = new GImageInfo(image);
            image->Release();
            return info;
        }
    };
    CountingAllocator allocator_;
    RowPictures* images_ = nullptr;
    MemoryOpener* opener_ = nullptr;
    GFxLoader* loader_ = nullptr;
    NullRenderer* renderer_ = nullptr;
    GFxRenderConfig* config_ = nullptr;
    std::vector<GFxMovieDef*> defs_;
    std::vector<GFxMovieView*> views_;
};

// What a movie's rows do when played, one line a row that does not do what it says:
// "hud.swf line 12: setPlayerLives(0, 3) changed nothing drawn", "... changed what is drawn".
std::vector<std::string> PlayRows(SampleMoviePlayer& player, const std::string& movie, const std::string& description,
                                  const std::vector<const ShownRow*>& rows) {
    std::vector<std::string> wrong;
    GFxMovieView* view = player.Play(movie, description);
    if (!view) return {movie + ": cannot be played"};
    for (const ShownRow* row : rows) {
        RowSend send;
        const std::string where = movie + " line " + std::to_string(row->line) + ": " + row->send;
        if (!ReadSend(row->send, &send)) {
            wrong.push_back(where + " cannot be read");
            continue;
        }
        GFxHost::TakeSendsThatChangedNothing(view);
        const size_t sends = Perform(view, send);
        // One frame of the movie, then its display, which weighs the sends.
        view->Advance(1.0f / view->GetMovieDef()->GetFrameRate(), 0);
        view->Display();
        const bool nothing = GFxHost::TakeSendsThatChangedNothing(view).size() == sends;
        const bool saysNothing = row->shows.compare(0, 7, "nothing") == 0;
        if (nothing && !saysNothing) wrong.push_back(where + " changed nothing drawn");
        if (!nothing && saysNothing) wrong.push_back(where + " changed what is drawn");
    }
    return wrong;
}

// Each row of the movies' tables does what it says on the screen: a send that changes nothing drawn, by the
// kit's weighing after the movie's next frame, fails unless its row says it shows nothing (and one that says so
// must change nothing).
TEST_F(MovieContractTest, EverySendShowsWhatItsTableSays) {
    const std::vector<ShownRow> rows = ShownRows(ReadAll(kMoviesDoc));
    ASSERT_GE(rows.size(), 80u) << kMoviesDoc;
    SampleMoviePlayer player;
    for (const auto& movie : *movies_) {
        std::vector<const ShownRow*> mine;
        for (const ShownRow& row : rows)
            for (const std::string& pattern : row.movies)
                if (NameMatches(pattern, movie.first)) mine.push_back(&row);
        if (mine.empty()) continue;
        for (const std::string& wrong : PlayRows(player, movie.first, movie.second, mine)) ADD_FAILURE() << wrong;
    }
}

// The tables name every path the game sends each movie, and no other.
TEST_F(MovieContractTest, EveryPathTheGameSendsIsInItsMoviesTable) {
    const std::vector<ShownRow> rows = ShownRows(ReadAll(kMoviesDoc));
    std::set<std::string> named;  // the heading's names, each of which must match a sample movie
    for (const auto& movie : *movies_) {
        std::set<std::string> shown;  // "function setTitle", "variable title"
        for (const ShownRow& row : rows) {
            bool mine = false;
            for (const std::string& pattern : row.movies) {
                named.insert(pattern);
                mine = mine || NameMatches(pattern, movie.first);
            }
            RowSend send;
            if (mine && ReadSend(row.send, &send))
                shown.insert((send.kind == RowSend::Call ? "function " : "variable ") + send.name);
        }
        std::set<std::string> sent;
        for (const Requirement& r : contract_->byMovie[movie.first])
            sent.insert((r.function ? "function " : "variable ") +
                        (r.path.compare(0, 6, "_root.") == 0 ? r.path.substr(6) : r.path));
        for (const std::string& path : sent)
            EXPECT_TRUE(shown.count(path)) << movie.first << ": the game sends " << path
                                           << ", which its table in docs/flash-movies.md does not show";
        for (const std::string& path : shown)
            EXPECT_TRUE(sent.count(path)) << movie.first << ": its table in docs/flash-movies.md shows " << path
                                          << ", which the game does not send it";
    }
    for (const std::string& pattern : named) {
        bool found = false;
        for (const auto& movie : *movies_) found = found || NameMatches(pattern, movie.first);
        EXPECT_TRUE(found) << "docs/flash-movies.md has a table for " << pattern << ", no sample movie";
    }
}

}  // namespace

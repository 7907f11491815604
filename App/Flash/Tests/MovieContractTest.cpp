// The contract between the game and its movies, checked whole: every script function the game's code calls on
// a movie (Invoke and the helpers that call it for a screen) and every script variable it sets (SetVariable,
// SetVariableArray) is gathered from the sources, sent to the movies that receive it (the screen builders'
// tables, the movies the code makes itself, the objects it calls them through), and each movie of the sample
// disc must define the function on its root timeline, or read the variable (a field bound to it, or its code
// naming it). A call whose path the code computes is followed to where the path comes from, or named below as
// one this test cannot see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Common/Tests/SourceText.h"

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

// The calls that send a movie a path: the player's own, and the helpers that hand their path argument to one.
struct Sender {
    const char* name;
    size_t pathArgument;
    bool function;       // a script function (Invoke), else a variable
    bool screenArgument;  // argument 0 is the screen called
};
const Sender kSenders[] = {
    {"Invoke", 0, true, false},       {"SetVariable", 0, false, false},    {"SetVariableArray", 0, false, false},
    {"InvokeText", 0, true, false},   {"InvokeBool", 0, true, false},      {"InvokePlayer", 0, true, false},
    {"Send", 0, true, false},         {"NotifyOverlay", 0, true, false},   {"InvokeScreenFunction", 1, true, true},
};

// Paths the code computes, by the file and the first name of the path argument: a helper's own parameter
// (its callers' literal paths are gathered as calls of the helper), an array of literal paths in the same
// file, or a path this test cannot see.
struct Computed {
    const char* file;
    const char* argument;
    enum How { Helper, Array, Unseen } how;
    const char* what;  // the helper, the array, or why it cannot be seen
};
const Computed kComputed[] = {
    {"HudFlash", "path", Computed::Helper, "Send"},
    {"HudFeedbackFlash", "path", Computed::Helper, "Send"},
    {"ResultFlash", "path", Computed::Helper, "InvokePlayer"},
    {"LeaderboardFlash", "path", Computed::Helper, "InvokeBool"},
    {"DialogFlashMovie", "function", Computed::Helper, "InvokeText"},
    {"FlashManager", "function", Computed::Helper, "NotifyOverlay"},
    {"ScreenCalls", "path", Computed::Helper, "InvokeScreenFunction"},
    {"ExceptionHandler", "kButtonTexts", Computed::Array, "kButtonTexts"},
    {"FlashMoviePlayer", "path", Computed::Unseen,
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
    std::string method;    // the member function it is in ("GetAudioPrefs"), empty outside one
    std::string receiver;  // what it is called on; empty for the screen's own movie
    std::string path;      // the literal path, or the first name of a computed one
    std::string sender;    // the call that sends it ("Invoke", "NotifyOverlay")
    bool literal = true;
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

// The member function each token is in: "Class::Method(...) {" at namespace level opens one.
std::vector<std::string> EnclosingMethods(const std::vector<Token>& t) {
    std::vector<std::string> methods(t.size());
    std::vector<bool> braces;  // true for a namespace's
    std::string pending, current;
    int bodies = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        methods[i] = current;
        if (t[i].kind != Token::Punct) {
            if (bodies == 0 && t[i].kind == Token::Name && Is(t, i + 1, ":") && Is(t, i + 2, ":") &&
                i + 4 < t.size() && t[i + 3].kind == Token::Name && Is(t, i + 4, "("))
                pending = t[i + 3].text;
            continue;
        }
        if (t[i].text == "{") {
            const bool space = (i >= 1 && Is(t, i - 1, "namespace")) || (i >= 2 && Is(t, i - 2, "namespace"));
            braces.push_back(space);
            if (!space) {
                if (bodies == 0 && !pending.empty()) current = pending;
                ++bodies;
            }
            pending.clear();
        } else if (t[i].text == "}" && !braces.empty()) {
            if (!braces.back() && --bodies == 0) current.clear();
            braces.pop_back();
        } else if (t[i].text == ";" && bodies == 0) {
            pending.clear();
        }
    }
    return methods;
}

// Every place that sends a path, and the literal paths of the arrays the code names.
std::vector<Site> SitesIn(const Source& source) {
    std::vector<Site> sites;
    const std::vector<Token>& t = source.tokens;
    const std::vector<std::string> methods = EnclosingMethods(t);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Name || !Is(t, i + 1, "(")) continue;
        const Sender* sender = nullptr;
        for (const Sender& s : kSenders)
            if (t[i].text == s.name) sender = &s;
        if (!sender) continue;
        const std::vector<std::vector<Token>> args = Arguments(t, i + 1, nullptr);
        if (args.size() <= sender->pathArgument) continue;
        const std::vector<Token>& path = args[sender->pathArgument];
        // A declaration ("const char* path") sends nothing.
        if (path.empty() || path[0].text == "const") continue;
        Site site;
        site.file = source.stem;
        site.method = methods[i];
        site.sender = sender->name;
        site.function = sender->function;
        if (i >= 2 && Is(t, i - 1, ".")) {
            site.receiver = t[i - 2].text;
        } else if (i >= 3 && Is(t, i - 1, ">") && Is(t, i - 2, "-")) {
            site.receiver = t[i - 3].text;
        } else if (sender->screenArgument && !args[0].empty()) {
            site.receiver = args[0][0].text;
        }
        site.literal = path.size() == 1 && path[0].kind == Token::String;
        if (site.literal) {
            site.path = path[0].text;
        } else {
            for (const Token& token : path)
                if (token.kind == Token::Name) {
                    site.path = token.text;
                    break;
                }
        }
        sites.push_back(site);
    }
    return sites;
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
// descriptions.
std::map<std::string, std::string> SampleMovies() {
    std::map<std::string, std::string> movies;
    const fs::path folder = kDiscSources / "movies";
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        const std::string parent = entry.path().parent_path().filename().string();
        const std::string name = entry.path().stem().string() + ".swf";
        movies[parent == "AAA" ? "AAA/" + name : name] = ReadAll(entry.path());
    }
    return movies;
}

// The calls the sample scripts make for each movie (they stand for the movie's own calls), by the movie's file
// name in small letters ("zuzezidoen.swf").
std::map<std::string, std::set<std::string>> ScriptedCalls() {
    std::map<std::string, std::set<std::string>> calls;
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

std::string FileName(const std::string& movie) { return movie.substr(movie.find_last_of('/') + 1); }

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

Contract GatherContract(const std::vector<std::string>& movies) {
    Contract contract;
    const std::vector<Source> sources = AppSources();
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

    std::vector<Site> sites;
    for (const Source& source : sources) {
        for (const Site& site : SitesIn(source)) {
            if (site.literal) {
                sites.push_back(site);
                continue;
            }
            const Computed* computed = nullptr;
            for (const Computed& c : kComputed)
                if (site.file == c.file && site.path == c.argument) computed = &c;
            bool gathered = false;  // a helper's callers are gathered only when the helper is a sender
            for (const Sender& s : kSenders) gathered = gathered || (computed && std::string(computed->what) == s.name);
            if (!computed || (computed->how == Computed::Helper && !gathered)) {
                contract.unplaced.push_back(site.file + ": a path computed from " + site.path);
            } else if (computed->how == Computed::Unseen) {
                contract.unseen.insert(site.file + ": " + computed->what);
            } else if (computed->how == Computed::Array) {
                for (const std::string& path : ArrayLiterals(source, computed->what)) {
                    Site from = site;
                    from.path = path;
                    from.literal = true;
                    sites.push_back(from);
                }
            }
            // A helper's own parameter: its callers' paths are sites of their own.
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
    {"exceptionhandler.swf", "variable _root.numButtons (ExceptionHandler)"},
    {"exceptionhandler.swf", "variable _root.closeMenu (ExceptionHandler)"},
    {"AAA/ZuzEzido*.swf", "variable _root.widescreen (StrapReminder)"},
};

class MovieContractTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        movies_ = new std::map<std::string, std::string>(SampleMovies());
        std::vector<std::string> names;
        for (const auto& movie : *movies_) names.push_back(movie.first);
        contract_ = new Contract(GatherContract(names));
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
        {"awards.swf", "awardStates[i]", "awardStatus[i]", "variable _root.awardStates (AwardsFlash)"},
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

}  // namespace

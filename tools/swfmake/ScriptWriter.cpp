#include "tools/swfmake/ScriptWriter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace SwfMake {

namespace {

struct Token {
    enum Kind { End, Number, String, Name, Op } kind = End;
    std::string text;
    double number = 0;
};

bool Tokenize(const std::string& s, std::vector<Token>* out, std::string* error) {
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            char* end = nullptr;
            t.kind = Token::Number;
            t.number = std::strtod(s.c_str() + i, &end);
            i = size_t(end - s.c_str());
        } else if (c == '"') {
            t.kind = Token::String;
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    ++i;
                    t.text.push_back(s[i] == 'n' ? '\n' : s[i]);
                    ++i;
                    continue;
                }
                t.text.push_back(s[i++]);
            }
            if (i >= s.size()) {
                *error = "a string has no closing quote";
                return false;
            }
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            t.kind = Token::Name;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$'))
                t.text.push_back(s[i++]);
        } else {
            static const char* const two[] = {"==", "!=", "<=", ">=", "&&", "||"};
            t.kind = Token::Op;
            for (const char* op : two)
                if (s.compare(i, 2, op) == 0) t.text = op;
            if (t.text.empty()) {
                if (!std::strchr("+-*/%<>!()[].,={}:", c)) {
                    *error = std::string("unexpected character '") + c + "'";
                    return false;
                }
                t.text = std::string(1, c);
            }
            i += t.text.size();
        }
        out->push_back(t);
    }
    out->push_back(Token());
    return true;
}

class Compiler {
public:
    std::vector<uint8_t> code;
    std::string error;
    std::map<std::string, uint8_t> registers;  // parameters and locals
    uint8_t nextRegister = 1;
    bool method = false;  // a class's function: this and super in registers 1 and 2
    // Code of a frame or an event (no function around it): `var` makes a variable of the timeline.
    bool frameCode = false;

    bool Fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }

    // ---- Emitting ----
    size_t lastOp = size_t(-1);  // where the last one-byte action went in `code`
    void Op(uint8_t op) {
        lastOp = code.size();
        code.push_back(op);
    }
    void Record(uint8_t op, const std::vector<uint8_t>& data) {
        code.push_back(op);
        code.push_back(uint8_t(data.size()));
        code.push_back(uint8_t(data.size() >> 8));
        code.insert(code.end(), data.begin(), data.end());
    }
    void PushString(const std::string& s) {
        std::vector<uint8_t> d = {0};
        d.insert(d.end(), s.begin(), s.end());
        d.push_back(0);
        Record(0x96, d);
    }
    void PushNumber(double v) {
        std::vector<uint8_t> d;
        if (v == std::floor(v) && std::fabs(v) < 2147483648.0) {
            int32_t i = int32_t(v);
            d = {7, uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(uint32_t(i) >> 24)};
        } else {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            uint32_t hi = uint32_t(bits >> 32), lo = uint32_t(bits);
            d = {6, uint8_t(hi), uint8_t(hi >> 8), uint8_t(hi >> 16), uint8_t(hi >> 24),
                 uint8_t(lo), uint8_t(lo >> 8), uint8_t(lo >> 16), uint8_t(lo >> 24)};
        }
        Record(0x96, d);
    }
    void PushRegister(uint8_t r) { Record(0x96, {4, r}); }
    void Store(uint8_t r) {
        Record(0x87, {r});
        Op(0x17);
    }
    // A branch whose offset is filled in later; returns where the offset sits.
    size_t Branch(uint8_t op) {
        Record(op, {0, 0});
        return code.size() - 2;
    }
    void Patch(size_t at, size_t target) {
        long offset = long(target) - long(at + 2);
        code[at] = uint8_t(offset);
        code[at + 1] = uint8_t(offset >> 8);
    }
    void JumpBack(size_t target) {
        size_t at = Branch(0x99);
        Patch(at, target);
    }

    // ---- Expressions ----
    std::vector<Token> toks;
    size_t pos = 0;
    const Token& Peek() const { return toks[pos]; }
    bool IsOp(const char* op) const { return Peek().kind == Token::Op && Peek().text == op; }
    bool Accept(const char* op) {
        if (!IsOp(op)) return false;
        ++pos;
        return true;
    }
    bool Expect(const char* op) { return Accept(op) || Fail(std::string("expected '") + op + "'"); }

    // Expressions separated by commas up to `close`, pushed last first, then their count.
    bool List(const char* close, int* count) {
        std::vector<std::vector<uint8_t>> items;
        *count = 0;
        if (!Accept(close)) {
            do {
                std::vector<uint8_t> saved;
                saved.swap(code);
                bool ok = Expression();
                items.push_back(code);
                code.swap(saved);
                if (!ok) return false;
            } while (Accept(","));
            if (!Expect(close)) return false;
        }
        *count = int(items.size());
        // Items that are each one Push (constants, registers) go into one Push with their count, as the
        // authoring tool writes them.
        std::vector<uint8_t> values;
        bool onePush = true;
        for (size_t i = items.size(); i-- > 0 && onePush;) {
            const std::vector<uint8_t>& a = items[i];
            onePush = a.size() > 3 && a[0] == 0x96 && size_t(a[1] | (a[2] << 8)) == a.size() - 3;
            if (onePush) values.insert(values.end(), a.begin() + 3, a.end());
        }
        if (onePush && items.size() > 1 && values.size() + 5 <= 0xFFFF) {
            const uint32_t n = uint32_t(*count);
            values.insert(values.end(), {7, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
            Record(0x96, values);
            return true;
        }
        for (size_t i = items.size(); i-- > 0;) code.insert(code.end(), items[i].begin(), items[i].end());
        PushNumber(*count);
        return true;
    }
    bool Arguments(int* count) { return List(")", count); }

    // new Name(args) (NewObject), new a.b.Name(args) (NewMethod on a.b).
    bool New() {
        std::vector<std::string> names;
        do {
            if (Peek().kind != Token::Name) return Fail("new needs a class name");
            names.push_back(toks[pos++].text);
        } while (Accept("."));
        if (!Expect("(")) return false;
        int n;
        if (!Arguments(&n)) return false;
        if (names.size() == 1) {
            PushString(names[0]);
            Op(0x40);
            return true;
        }
        PushString(names[0]);
        Op(0x1C);
        for (size_t i = 1; i + 1 < names.size(); ++i) {
            PushString(names[i]);
            Op(0x4E);
        }
        PushString(names.back());
        Op(0x53);
        return true;
    }

    // fscommand(command, arguments), loadMovie(address, target), loadMovieNum(address, level) as the authoring
    // tools compile them: GetURL "FSCommand:<command>" for constant ones, else GetURL2 with the address and the
    // target (0x40: a clip's path, for loadMovie). Their value, as expressions, is undefined.
    bool UrlCall(const std::string& which) {
        std::vector<uint8_t> saved;
        saved.swap(code);
        bool ok = Expression() && Expect(",");
        std::vector<uint8_t> first;
        first.swap(code);
        ok = ok && Expression() && Expect(")");
        std::vector<uint8_t> second;
        second.swap(code);
        code.swap(saved);
        if (!ok) return false;
        auto constant = [](const std::vector<uint8_t>& c, std::string* text) {
            if (c.size() < 5 || c[0] != 0x96 || c[3] != 0 || size_t(c[1] | (c[2] << 8)) != c.size() - 3) return false;
            text->assign(c.begin() + 4, c.end() - 1);
            return text->find('\0') == std::string::npos;
        };
        std::string command, argument;
        if (which == "fscommand" && constant(first, &command) && constant(second, &argument)) {
            std::vector<uint8_t> d;
            const std::string url = "FSCommand:" + command;
            d.insert(d.end(), url.begin(), url.end());
            d.push_back(0);
            d.insert(d.end(), argument.begin(), argument.end());
            d.push_back(0);
            Record(0x83, d);
        } else if (which == "fscommand") {
            PushString("FSCommand:");
            code.insert(code.end(), first.begin(), first.end());
            Op(0x47);
            code.insert(code.end(), second.begin(), second.end());
            Record(0x9A, {0});
        } else if (which == "loadMovie") {
            code.insert(code.end(), first.begin(), first.end());
            code.insert(code.end(), second.begin(), second.end());
            Record(0x9A, {0x40});
        } else {
            code.insert(code.end(), first.begin(), first.end());
            PushString("_level");
            code.insert(code.end(), second.begin(), second.end());
            Op(0x47);
            Record(0x9A, {0});
        }
        Record(0x96, {3});
        return true;
    }


    // A primary with its member accesses and calls.
    bool Postfix() {
        const Token t = Peek();
        if (t.kind == Token::End) return Fail("an expression is missing");
        ++pos;
        if (t.kind == Token::Number) {
            PushNumber(t.number);
        } else if (t.kind == Token::String) {
            PushString(t.text);
        } else if (t.kind == Token::Op && t.text == "(") {
            if (!Expression() || !Expect(")")) return false;
        } else if (t.kind == Token::Op && t.text == "[") {
            // An array literal: its elements pushed last first, their count, InitArray.
            int n;
            if (!List("]", &n)) return false;
            Op(0x42);
        } else if (t.kind == Token::Op && t.text == "{") {
            // An object literal: each member's name and value in turn, their count, InitObject.
            int n = 0;
            if (!Accept("}")) {
                do {
                    const Token name = Peek();
                    if (name.kind != Token::Name && name.kind != Token::String) return Fail("a member's name is missing");
                    ++pos;
                    PushString(name.text);
                    if (!Expect(":") || !Expression()) return false;
                    ++n;
                } while (Accept(","));
                if (!Expect("}")) return false;
            }
            PushNumber(n);
            Op(0x43);
        } else if (t.kind == Token::Name) {
            if (t.text == "new") {
                if (!New()) return false;
            } else if (t.text == "ExternalInterface" && !registers.count(t.text)) {
                // As the authoring tools compile the class imported from flash.external: its whole path.
                PushString("flash");
                Op(0x1C);
                PushString("external");
                Op(0x4E);
                PushString("ExternalInterface");
                Op(0x4E);
            } else if ((t.text == "fscommand" || t.text == "loadMovie" || t.text == "loadMovieNum") && IsOp("(")) {
                ++pos;
                if (!UrlCall(t.text)) return false;
            } else if (t.text == "true" || t.text == "false") {
                Record(0x96, {5, uint8_t(t.text == "true")});
            } else if (t.text == "undefined") {
                Record(0x96, {3});
            } else if (t.text == "null") {
                Record(0x96, {2});
            } else if (method && t.text == "super" && IsOp("(")) {
                // super(args): the base class's constructor called on this, as a method of super with no name.
                ++pos;
                int n;
                if (!Arguments(&n)) return false;
                PushRegister(registers["super"]);
                Record(0x96, {3});
                Op(0x52);
            } else if (IsOp("(")) {
                ++pos;
                if (t.text == "int") {
                    if (!Expression() || !Expect(")")) return false;
                    Op(0x18);
                } else if (t.text == "trace") {
                    // The Trace action; as an expression, undefined.
                    if (!Expression() || !Expect(")")) return false;
                    Op(0x26);
                    Record(0x96, {3});
                } else {
                    int n;
                    if (!Arguments(&n)) return false;
                    PushString(t.text);
                    Op(0x3D);
                }
            } else if (registers.count(t.text)) {
                PushRegister(registers[t.text]);
            } else {
                PushString(t.text);
                Op(0x1C);
            }
        } else {
            return Fail("unexpected '" + t.text + "'");
        }
        for (;;) {
            if (Accept(".")) {
                if (Peek().kind != Token::Name) return Fail("a member name is missing after '.'");
                std::string name = toks[pos++].text;
                if (IsOp("(")) {
                    // object.method(args): the arguments and their count go first, the object above them.
                    // `code` holds just this chain so far (see Member).
                    ++pos;
                    std::vector<uint8_t> object;
                    object.swap(code);
                    int n;
                    if (!Arguments(&n)) return false;
                    code.insert(code.end(), object.begin(), object.end());
                    PushString(name);
                    Op(0x52);
                } else {
                    PushString(name);
                    Op(0x4E);
                }
            } else if (Accept("[")) {
                if (!Expression() || !Expect("]")) return false;
                Op(0x4E);
            } else {
                return true;
            }
        }
    }
    // Postfix chains compile into their own buffer so that a method call can put its arguments first.
    bool Member() {
        std::vector<uint8_t> before;
        before.swap(code);
        bool ok = Postfix();
        before.insert(before.end(), code.begin(), code.end());
        code.swap(before);
        return ok;
    }
    bool Unary() {
        if (Accept("!")) {
            if (!Unary()) return false;
            Op(0x12);
            return true;
        }
        if (Accept("-")) {
            PushNumber(0);
            if (!Unary()) return false;
            Op(0x0B);
            return true;
        }
        return Member();
    }
    static int Precedence(const std::string& op) {
        if (op == "||") return 1;
        if (op == "&&") return 2;
        if (op == "==" || op == "!=") return 3;
        if (op == "<" || op == ">" || op == "<=" || op == ">=") return 4;
        if (op == "+" || op == "-") return 5;
        if (op == "*" || op == "/" || op == "%") return 6;
        return 0;
    }
    bool Binary(int minPrec) {
        if (!Unary()) return false;
        for (;;) {
            if (Peek().kind != Token::Op) return true;
            std::string op = Peek().text;
            int prec = Precedence(op);
            if (prec == 0 || prec < minPrec) return true;
            ++pos;
            if (!Binary(prec + 1)) return false;
            if (op == "+") Op(0x47);
            else if (op == "-") Op(0x0B);
            else if (op == "*") Op(0x0C);
            else if (op == "/") Op(0x0D);
            else if (op == "%") Op(0x3F);
            else if (op == "==") Op(0x49);
            else if (op == "!=") Op(0x49), Op(0x12);
            else if (op == "<") Op(0x48);
            else if (op == ">") Op(0x67);
            else if (op == "<=") Op(0x67), Op(0x12);
            else if (op == ">=") Op(0x48), Op(0x12);
            else if (op == "&&") Op(0x10);
            else if (op == "||") Op(0x11);
        }
    }
    bool Expression() { return Binary(1); }

    bool Parse(const std::string& text) {
        toks.clear();
        pos = 0;
        return Tokenize(text, &toks, &error);
    }
    bool AtEnd() { return Peek().kind == Token::End || Fail("unexpected '" + Peek().text + "'"); }

    // ---- Statements ----
    struct Block {
        enum Kind { If, Else, While } kind;
        size_t patch;  // the open branch's offset
        size_t top;    // a loop's start
    };
    std::vector<Block> blocks;

    // set <target> = <expression>: a local (register), a timeline variable or a member (a.b.c, a[e], f(x).y).
    // The target compiles as an expression whose last read (GetVariable or GetMember) becomes the write.
    bool Set(const std::string& rest) {
        if (!Parse(rest)) return false;
        if (Peek().kind != Token::Name) return Fail("set needs a name");
        if (registers.count(Peek().text) && toks[pos + 1].kind == Token::Op && toks[pos + 1].text == "=") {
            uint8_t r = registers[toks[pos].text];
            pos += 2;
            if (!Expression() || !AtEnd()) return false;
            Store(r);
            return true;
        }
        std::vector<uint8_t> before;
        before.swap(code);
        lastOp = size_t(-1);
        bool ok = Postfix();
        std::vector<uint8_t> target;
        target.swap(code);
        code.swap(before);
        if (!ok) return false;
        if (target.empty() || lastOp != target.size() - 1 || (target.back() != 0x1C && target.back() != 0x4E))
            return Fail("set needs a variable or a member to set");
        uint8_t write = target.back() == 0x1C ? 0x1D : 0x4F;
        target.pop_back();
        code.insert(code.end(), target.begin(), target.end());
        if (!Expect("=") || !Expression() || !AtEnd()) return false;
        Op(write);
        return true;
    }

    bool Statement(const std::string& line) {
        std::string word = line.substr(0, line.find(' '));
        std::string rest = word.size() < line.size() ? line.substr(word.size() + 1) : std::string();
        if (word == "set") return Set(rest);
        if (word == "var" && frameCode) {
            // A variable of the timeline (DefineLocal there), given a value or left as it is.
            if (!Parse(rest) || Peek().kind != Token::Name) return Fail("var needs a name");
            std::string name = toks[pos++].text;
            PushString(name);
            if (Peek().kind == Token::End) {
                Op(0x41);
                return true;
            }
            if (!Expect("=") || !Expression() || !AtEnd()) return false;
            Op(0x3C);
            return true;
        }
        if (word == "var") {
            if (!Parse(rest) || Peek().kind != Token::Name) return Fail("var needs a name");
            std::string name = toks[pos++].text;
            if (!registers.count(name)) {
                if (nextRegister == 255) return Fail("too many locals");
                registers[name] = nextRegister++;
            }
            if (Peek().kind == Token::End) return true;
            if (!Expect("=") || !Expression() || !AtEnd()) return false;
            Store(registers[name]);
            return true;
        }
        if (word == "if" || word == "while") {
            size_t top = code.size();
            if (!Parse(rest) || !Expression() || !AtEnd()) return false;
            Op(0x12);
            blocks.push_back({word == "if" ? Block::If : Block::While, Branch(0x9D), top});
            return true;
        }
        if (word == "else") {
            if (blocks.empty() || blocks.back().kind != Block::If) return Fail("else without if");
            size_t jump = Branch(0x99);
            Patch(blocks.back().patch, code.size());
            blocks.back() = {Block::Else, jump, 0};
            return true;
        }
        if (word == "endif") {
            if (blocks.empty() || blocks.back().kind == Block::While) return Fail("endif without if");
            Patch(blocks.back().patch, code.size());
            blocks.pop_back();
            return true;
        }
        if (word == "endwhile") {
            if (blocks.empty() || blocks.back().kind != Block::While) return Fail("endwhile without while");
            JumpBack(blocks.back().top);
            Patch(blocks.back().patch, code.size());
            blocks.pop_back();
            return true;
        }
        if (word == "return") {
            if (!Parse(rest)) return false;
            if (Peek().kind == Token::End) Record(0x96, {3});
            else if (!Expression() || !AtEnd()) return false;
            Op(0x3E);
            return true;
        }
        // Anything else: an expression (a call) whose value is dropped.
        if (!Parse(line) || !Expression() || !AtEnd()) return false;
        Op(0x17);
        return true;
    }
};

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

namespace {

// A function's header "function <name>(<param>, ...)" (the word before the name already taken off `h`): its name
// and parameters; false with the reason.
bool ReadHeader(const std::string& h, std::string* name, std::vector<std::string>* params, std::string* error,
                std::vector<std::string>* owner = nullptr) {
    std::vector<Token> toks;
    if (!Tokenize(h, &toks, error)) return false;
    size_t i = 0;
    if (toks[i].kind != Token::Name) return (*error = "function needs a name"), false;
    *name = toks[i++].text;
    // function a.b.onPress(...): an anonymous function set as that member (a handler), as `a.b.onPress =
    // function(...) {...}` compiles.
    while (owner && toks[i].kind == Token::Op && toks[i].text == "." && toks[i + 1].kind == Token::Name) {
        owner->push_back(*name);
        *name = toks[i + 1].text;
        i += 2;
    }
    if (toks[i].kind != Token::Op || toks[i].text != "(") return (*error = "function needs '('"), false;
    ++i;
    while (toks[i].kind == Token::Name) {
        params->push_back(toks[i++].text);
        if (toks[i].kind == Token::Op && toks[i].text == ",") ++i;
    }
    if (toks[i].kind != Token::Op || toks[i].text != ")" || toks[i + 1].kind != Token::End)
        return (*error = "function needs '(<param>, ...)'"), false;
    return true;
}

// One DefineFunction2 action record and its body: `name` empty for a function value (a class's), `method` for a
// class's function (this and super preloaded into registers 1 and 2, as the usual tools compile them; `prologue`
// statements run first).
bool FunctionRecord(const std::string& name, const std::vector<std::string>& params,
                    const std::vector<std::string>& body, int firstLine, bool method,
                    const std::vector<std::string>& prologue, std::vector<uint8_t>* out, std::string* error) {
    Compiler c;
    auto fail = [&](int line, const std::string& why) {
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    c.method = method;
    if (method) {
        c.registers["this"] = c.nextRegister++;
        c.registers["super"] = c.nextRegister++;
    }
    for (const std::string& p : params) c.registers[p] = c.nextRegister++;
    for (const std::string& line : prologue)
        if (!c.Statement(line)) return fail(firstLine, c.error);
    for (size_t k = 0; k < body.size(); ++k) {
        std::string line = Trim(body[k]);
        if (line.empty() || line[0] == '#') continue;
        if (!c.Statement(line)) return fail(firstLine + int(k) + 1, c.error);
    }
    if (!c.blocks.empty()) return fail(firstLine + int(body.size()) + 1, "an if or while has no end");
    if (c.code.size() > 0xFFFF) return fail(firstLine, "the function is too long");
    // DefineFunction2: name, parameters, registers, flags, body size. A timeline's function makes neither this,
    // arguments nor super; a class's preloads this and super and makes no arguments.
    std::vector<uint8_t> d(name.begin(), name.end());
    d.push_back(0);
    d.push_back(uint8_t(params.size()));
    d.push_back(uint8_t(params.size() >> 8));
    d.push_back(c.nextRegister);
    d.push_back(method ? 0x01 | 0x08 | 0x10 : 0x02 | 0x08 | 0x20);
    d.push_back(0);
    for (const std::string& p : params) {
        d.push_back(c.registers[p]);
        d.insert(d.end(), p.begin(), p.end());
        d.push_back(0);
    }
    d.push_back(uint8_t(c.code.size()));
    d.push_back(uint8_t(c.code.size() >> 8));
    out->push_back(0x8E);
    out->push_back(uint8_t(d.size()));
    out->push_back(uint8_t(d.size() >> 8));
    out->insert(out->end(), d.begin(), d.end());
    out->insert(out->end(), c.code.begin(), c.code.end());
    return true;
}

std::string AfterFirstWord(const std::string& line) {
    const std::string h = Trim(line);
    const size_t space = h.find(' ');
    return space == std::string::npos ? std::string() : h.substr(space + 1);
}

}  // namespace

bool CompileFunction(const std::string& header, const std::vector<std::string>& body, int firstLine,
                     std::vector<uint8_t>* out, std::string* error) {
    std::string name, why;
    std::vector<std::string> params, owner;
    if (!ReadHeader(AfterFirstWord(header), &name, &params, &why, &owner)) {
        *error = "line " + std::to_string(firstLine) + ": " + why;
        return false;
    }
    out->clear();
    if (!owner.empty()) {
        // The owner (a.b), the member's name, then the function (no name of its own): SetMember.
        Compiler o;
        o.PushString(owner[0]);
        o.Op(0x1C);
        for (size_t k = 1; k < owner.size(); ++k) {
            o.PushString(owner[k]);
            o.Op(0x4E);
        }
        o.PushString(name);
        *out = o.code;
    }
    if (!FunctionRecord(owner.empty() ? name : std::string(), params, body, firstLine, false, {}, out, error))
        return false;
    if (!owner.empty()) out->push_back(0x4F);
    out->push_back(0);
    return true;
}

bool CompileClass(const std::string& name, const std::string& base, const std::vector<std::string>& body,
                  int firstLine, std::vector<uint8_t>* out, std::string* error) {
    auto fail = [&](int line, const std::string& why) {
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    Compiler c;
    // _global.<name>, then a member of it pushed.
    auto global = [&](const std::string& member) {
        c.PushString("_global");
        c.Op(0x1C);
        c.PushString(member);
    };
    auto theClass = [&] {
        global(name);
        c.Op(0x4E);
    };
    auto prototype = [&] {
        theClass();
        c.PushString("prototype");
        c.Op(0x4E);
    };
    // The members: functions (the constructor, methods, static functions) and static values, each where its
    // lines start.
    struct Function {
        std::string name;
        std::vector<std::string> params, body;
        int line;
        bool isStatic;
    };
    std::vector<Function> functions;
    std::vector<std::pair<std::string, int>> statics;
    for (size_t k = 0; k < body.size(); ++k) {
        const int line = firstLine + int(k) + 1;
        std::string l = Trim(body[k]);
        if (l.empty() || l[0] == '#') continue;
        bool isStatic = l.compare(0, 7, "static ") == 0;
        if (isStatic) l = Trim(l.substr(7));
        if (l.compare(0, 9, "function ") != 0) {
            if (!isStatic) return fail(line, "a class holds functions and static values");
            statics.push_back({l, line});
            continue;
        }
        Function f;
        f.line = line;
        f.isStatic = isStatic;
        std::string why;
        if (!ReadHeader(AfterFirstWord(l), &f.name, &f.params, &why)) return fail(line, why);
        int depth = 0;
        for (++k; k < body.size(); ++k) {
            const std::string w = Trim(body[k]);
            const std::string word = w.substr(0, w.find(' '));
            if (word == "end" && depth == 0) break;
            if (word == "if" || word == "while") ++depth;
            if (word == "endif" || word == "endwhile") --depth;
            f.body.push_back(body[k]);
        }
        if (k >= body.size()) return fail(line, "a function has no end");
        functions.push_back(f);
    }
    // if (!_global.<name>) { ... }, as the usual tools guard a class against a second definition.
    theClass();
    c.Op(0x12);
    c.Op(0x12);
    const size_t skip = c.Branch(0x9D);
    // The constructor: the function named as the class, else an empty one. A subclass's calls super() first unless
    // it calls super itself.
    const Function* ctor = nullptr;
    for (const Function& f : functions)
        if (!f.isStatic && f.name == name) ctor = &f;
    std::vector<std::string> prologue;
    if (!base.empty()) {
        bool callsSuper = false;
        for (const std::string& l : ctor ? ctor->body : std::vector<std::string>())
            callsSuper = callsSuper || Trim(l).compare(0, 6, "super(") == 0;
        if (!callsSuper) prologue.push_back("super()");
    }
    global(name);
    if (!FunctionRecord("", ctor ? ctor->params : std::vector<std::string>(), ctor ? ctor->body : std::vector<std::string>(),
                        ctor ? ctor->line : firstLine, true, prologue, &c.code, error))
        return false;
    c.Op(0x4F);
    if (!base.empty()) {
        // <name> extends <base>: the subclass, then the base class, Extends.
        theClass();
        global(base);
        c.Op(0x4E);
        c.Op(0x69);
    }
    for (const Function& f : functions) {
        if (&f == ctor) continue;
        if (f.isStatic) theClass();
        else prototype();
        c.PushString(f.name);
        if (!FunctionRecord("", f.params, f.body, f.line, true, {}, &c.code, error)) return false;
        c.Op(0x4F);
    }
    for (const auto& st : statics) {
        // static <name> = <expression>
        if (!c.Parse(st.first) || c.Peek().kind != Token::Name) return fail(st.second, "static needs a name");
        const std::string member = c.toks[c.pos++].text;
        theClass();
        c.PushString(member);
        if (!c.Expect("=") || !c.Expression() || !c.AtEnd()) return fail(st.second, c.error);
        c.Op(0x4F);
    }
    // ASSetPropFlags(<name>.prototype, null, 1): the methods hidden from for-in.
    c.PushNumber(1);
    c.Record(0x96, {2});
    prototype();
    c.PushNumber(3);
    c.PushString("ASSetPropFlags");
    c.Op(0x3D);
    c.Op(0x17);
    c.Patch(skip, c.code.size());
    if (c.code.size() > 0xFFFF) return fail(firstLine, "the class is too long");
    *out = c.code;
    out->push_back(0);
    return true;
}

bool CompileBlock(const std::vector<std::string>& lines, int firstLine, std::vector<uint8_t>* out, std::string* error) {
    Compiler c;
    c.frameCode = true;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string line = Trim(lines[k]);
        if (line.empty() || line[0] == '#') continue;
        if (!c.Statement(line)) {
            *error = "line " + std::to_string(firstLine + int(k)) + ": " + c.error;
            return false;
        }
    }
    if (!c.blocks.empty()) {
        *error = "line " + std::to_string(firstLine + int(lines.size())) + ": an if or while has no end";
        return false;
    }
    *out = c.code;
    out->push_back(0);
    return true;
}

bool CompileStatement(const std::string& statement, std::vector<uint8_t>* out, std::string* error) {
    Compiler c;
    std::string line = Trim(statement);
    if (line.compare(0, 3, "var") == 0 || line.compare(0, 2, "if") == 0 || line.compare(0, 5, "while") == 0) {
        *error = "a frame action is one plain statement";
        return false;
    }
    if (!c.Statement(line)) {
        *error = c.error;
        return false;
    }
    *out = c.code;
    out->push_back(0);
    return true;
}

}  // namespace SwfMake

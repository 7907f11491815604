#pragma once
// The one reader of numbers in our text formats: choreography projects, the dance replay's motion files,
// motion recordings, host scripts and the settings of the tools that read them.
//
// A number is one whole word: nothing before or after it (no blank, no NUL), written in the form its format
// names below. No form takes hexadecimal ("0x10", "0x1p3"), an infinity, a NaN or a digit separator. A word
// is read or refused for one of three faults: it is empty, it is not a number of its form, or its value lies
// beyond the range of the type or field it is read for. Formats check their fields' own ranges on the value
// read and name them in their refusals.
#include <cstdint>
#include <string>

namespace TextFormats {

enum class NumberFault {
    kNone,
    kEmpty,      // no characters at all
    kMalformed,  // not a number of its form
    kBeyond,     // beyond the range it is read for
};

// How a format writes a number: a mantissa of digits (with a decimal form, a '.' with digits before it,
// after it, or both: "5", "5.", ".5", "5.25"), a sign before it if the form takes one, and an exponent after
// it if the form takes one: 'e' or 'E', a sign if allowed, digits.
struct NumberForm {
    bool plus;             // a '+' before the mantissa
    bool minus;            // a '-' before the mantissa
    bool point;            // a '.' in the mantissa: a decimal
    bool exponent;         // an exponent after the mantissa, with an optional '-'
    bool exponentPlus;     // ... or '+'
    bool exponentOnlyAfterPoint;  // an exponent only in a mantissa with a '.'
    const char* what;      // what a word of the form is, for a refusal: "not <what>"
};

// Digits alone: frames, ports, counts, percentages ("0", "17", "0640").
extern const NumberForm kDigits;
// An optional '-', then digits.
extern const NumberForm kSignedDigits;
// The runtime library's whole-word integer (atoi, strtol in base 10): an optional '+' or '-', then digits.
extern const NumberForm kRuntimeInteger;
// A decimal as printf's "%g" writes it and people type it: an optional '-', a mantissa, an optional exponent
// with an optional sign ("-0.25", ".5", "3", "1e-05", "2.5E+10"). No '+' before the mantissa.
extern const NumberForm kDecimal;
// The runtime library's whole-word decimal (strtod, atof) without hexadecimal, infinity and NaN: kDecimal
// with an optional '+' before the mantissa.
extern const NumberForm kRuntimeDecimal;
// The choreography editor's decimals: an optional '-', a mantissa, and only after a '.' an exponent with an
// optional '-' ("-1.25", ".5", "2.5e2", "2.5E-1"; not "1e5", "+0.5" or "1.5e+2").
extern const NumberForm kEditorDecimal;

// Whether `word` is written in `form`.
bool IsNumberOf(const std::string& word, const NumberForm& form);

// An integer of `form` (a form without a point or exponent) from `min` to `max`.
NumberFault ReadInteger(const std::string& word, const NumberForm& form, int64_t min, int64_t max, int64_t* value);
// A decimal of `form` rounded to the nearest double, or float: kBeyond when it is beyond the type's range
// (the rounding gives an infinity). Values too small for the type read as the subnormal or zero they round
// to. Nothing is stored on a fault.
NumberFault ReadDecimal(const std::string& word, const NumberForm& form, double* value);
NumberFault ReadDecimal(const std::string& word, const NumberForm& form, float* value);

// A decimal of kEditorDecimal read the editor's way (EditorDecimalValue): kBeyond with `range` naming the
// range it is beyond when its whole part is beyond the 32-bit range the editor's reading holds it in, or its
// value beyond the range of a float.
NumberFault ReadEditorDecimal(const std::string& word, float* value, const char** range);
// The editor's reading of a decimal, in single precision: a sign when the text starts with '-'; each
// character up to the end or a '.' taken as a digit of a 32-bit whole part; after a '.' each character up to
// the end, 'E' or 'e' a digit of the fraction, scaled by 0.1 per place; after the 'E' an optional '-' and the
// exponent's digits, applied one step of 10 or 0.1 at a time; an exponent only after a '.'. The whole part
// and the exponent saturate, and the steps stop once the result can only be infinity or zero, so no text
// overflows or takes long.
float EditorDecimalValue(const char* text);

// A text as a message shows it: control bytes (a NUL, which would end a printed message, among them) shown by
// their values ("\x00"), the rest as it is.
std::string Visible(const std::string& text);
// A word as a refusal quotes it: in double quotes, cut to 60 characters ("..."), control bytes shown as "\x00".
std::string QuoteWord(const std::string& word);
// The refusal of `word` read as `what`: "<what> is empty", "<what> is "<word>", not <form.what>" or
// "<what> is "<word>", beyond <range>".
std::string NumberRefusal(const std::string& what, const std::string& word, NumberFault fault,
                          const NumberForm& form, const std::string& range);

}  // namespace TextFormats

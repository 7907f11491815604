// Flash kit stand-in, the built-in Math: its functions and constants. Math.random draws from the view's own
// sequence, the same each run.
#include <cmath>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

double MathArg(Interpreter& in, const NativeArgs& a, UInt i) { return in.ToNumber(a[i]); }

template <double (*F)(double)>
GFxValue MathOne(Interpreter& in, const NativeArgs& a) {
    return GFxValue(Double(F(MathArg(in, a, 0))));
}

double MathRoundHalfUp(double x) { return std::floor(x + 0.5); }
double MathAbs(double x) { return std::fabs(x); }
double MathAcos(double x) { return std::acos(x); }
double MathAsin(double x) { return std::asin(x); }
double MathAtan(double x) { return std::atan(x); }
double MathCeil(double x) { return std::ceil(x); }
double MathCos(double x) { return std::cos(x); }
double MathExp(double x) { return std::exp(x); }
double MathFloor(double x) { return std::floor(x); }
double MathLog(double x) { return std::log(x); }
double MathSin(double x) { return std::sin(x); }
double MathSqrt(double x) { return std::sqrt(x); }
double MathTan(double x) { return std::tan(x); }

GFxValue MathAtan2(Interpreter& in, const NativeArgs& a) {
    return GFxValue(Double(std::atan2(MathArg(in, a, 0), MathArg(in, a, 1))));
}

GFxValue MathPow(Interpreter& in, const NativeArgs& a) {
    return GFxValue(Double(std::pow(MathArg(in, a, 0), MathArg(in, a, 1))));
}

// The largest (smallest) of the arguments; NaN when one is; -Infinity (Infinity) for none.
GFxValue MathExtreme(Interpreter& in, const NativeArgs& a, bool largest) {
    double best = largest ? -HUGE_VAL : HUGE_VAL;
    for (UInt i = 0; i < a.n && !in.m_.Halted(); ++i) {
        double x = MathArg(in, a, i);
        if (std::isnan(x)) return GFxValue(Double(NAN));
        if (largest ? x > best : x < best) best = x;
    }
    return GFxValue(Double(best));
}
GFxValue MathMax(Interpreter& in, const NativeArgs& a) { return MathExtreme(in, a, true); }
GFxValue MathMin(Interpreter& in, const NativeArgs& a) { return MathExtreme(in, a, false); }

// A number from 0 up to (not reaching) 1.
GFxValue MathRandom(Interpreter& in, const NativeArgs&) {
    return GFxValue(Double(double(NextRandom(in.m_.state) >> 11) / 9007199254740992.0));
}

const NativeMember kMathMembers[] = {
    {"E", NativeMember::Constant, nullptr, 2.718281828459045},
    {"LN10", NativeMember::Constant, nullptr, 2.302585092994046},
    {"LN2", NativeMember::Constant, nullptr, 0.6931471805599453},
    {"LOG10E", NativeMember::Constant, nullptr, 0.4342944819032518},
    {"LOG2E", NativeMember::Constant, nullptr, 1.4426950408889634},
    {"PI", NativeMember::Constant, nullptr, 3.141592653589793},
    {"SQRT1_2", NativeMember::Constant, nullptr, 0.7071067811865476},
    {"SQRT2", NativeMember::Constant, nullptr, 1.4142135623730951},
    {"abs", NativeMember::Method, MathOne<MathAbs>, 0},
    {"acos", NativeMember::Method, MathOne<MathAcos>, 0},
    {"asin", NativeMember::Method, MathOne<MathAsin>, 0},
    {"atan", NativeMember::Method, MathOne<MathAtan>, 0},
    {"atan2", NativeMember::Method, MathAtan2, 0},
    {"ceil", NativeMember::Method, MathOne<MathCeil>, 0},
    {"cos", NativeMember::Method, MathOne<MathCos>, 0},
    {"exp", NativeMember::Method, MathOne<MathExp>, 0},
    {"floor", NativeMember::Method, MathOne<MathFloor>, 0},
    {"log", NativeMember::Method, MathOne<MathLog>, 0},
    {"max", NativeMember::Method, MathMax, 0},
    {"min", NativeMember::Method, MathMin, 0},
    {"pow", NativeMember::Method, MathPow, 0},
    {"random", NativeMember::Method, MathRandom, 0},
    {"round", NativeMember::Method, MathOne<MathRoundHalfUp>, 0},
    {"sin", NativeMember::Method, MathOne<MathSin>, 0},
    {"sqrt", NativeMember::Method, MathOne<MathSqrt>, 0},
    {"tan", NativeMember::Method, MathOne<MathTan>, 0},
};
const NativeTable kMathTable = Table(kMathMembers);

}  // namespace

const BuiltinClassInfo kMathInfo = {"Math", nullptr, &kMathTable, nullptr};

}  // namespace GFxKitInternal

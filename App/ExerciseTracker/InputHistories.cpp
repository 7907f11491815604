/*
 * Turns raw readings into finished ring entries, so that later reads only look values up. Each
 * AddInputs call claims the slot at the write position, feeds the running averages, then fills the
 * slot from the reading and the averages' new means. The averages and the remote's orientation
 * live outside the ring and carry over from call to call, so readings have to arrive in time
 * order, one per sample period.
 */
#include "App/ExerciseTracker/InputHistories.h"

#include <cmath>

#include "Core/CrossPlat/Debug/Assert.h"

namespace InputTracker {

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const float kHalfPi = 1.5707964f;
// Below this many samples a second a 0.1 s average would span no sample.
const float kMinRefreshRate = 10.0f;

// Rounds down: 0.1 s at 25 samples a second is 2.5, which gives a window of 2.
u32 Samples(float seconds, float rate) { return static_cast<u32>(seconds * rate); }

// Both constructors call this while initialising historySize_, which is declared ahead of the
// averages, so the rate is checked before any window is sized from it. The size must be at least 1
// because PastIndex clamps to size - 1; 0.03 s at 25 a second is 0.75, rounds down to 0 and fails.
u32 HistorySize(float length, float rate) {
    QZ_ASSERT_MSG(rate >= kMinRefreshRate, "Motion history: %g samples a second is below %g", rate, kMinRefreshRate);
    const u32 size = static_cast<u32>(length * rate);
    QZ_ASSERT_MSG(size >= 1, "Motion history: %g seconds hold no sample", length);
    return size;
}

// One subtraction is enough, and no lower wrap is needed, because ComputeAngles passes only values
// from -pi/2 to 2 pi. For example 4.0 becomes about -2.28.
float WrapAngle(float a) { return a > kPi ? a - kTwoPi : a; }

QZCore::Math::Vector3<float> ToFloat(const QZCore::Math::Vector3<double>& v) {
    return QZCore::Math::Vector3<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

}  // namespace

// Members are initialised in the order the class declares them, so historySize_ has to stay
// declared before history_, whose allocation uses it.
WiiRemoteHistory::WiiRemoteHistory(float length, float refreshRate)
    : refreshRate_(refreshRate),
      historySize_(HistorySize(length, refreshRate)),
      history_(new Entry[historySize_]),
      historyPos_(0),
      accAverage01_(Samples(0.1f, refreshRate), QZCore::Math::Vector3<double>(0.0, 0.0, 0.0)),
      accAverage02_(Samples(0.2f, refreshRate), QZCore::Math::Vector3<double>(0.0, 0.0, 0.0)),
      normAverage01_(Samples(0.1f, refreshRate), 0.0),
      normAverage02_(Samples(0.2f, refreshRate), 0.0),
      normXYAverage01_(Samples(0.1f, refreshRate), 0.0),
      normXYAverage02_(Samples(0.2f, refreshRate), 0.0),
      normXZAverage01_(Samples(0.1f, refreshRate), 0.0),
      normXZAverage02_(Samples(0.2f, refreshRate), 0.0),
      normYZAverage01_(Samples(0.1f, refreshRate), 0.0),
      normYZAverage02_(Samples(0.2f, refreshRate), 0.0),
      angvelAverage01_(Samples(0.1f, refreshRate), QZCore::Math::Vector3<double>(0.0, 0.0, 0.0)),
      angvelAverage02_(Samples(0.2f, refreshRate), QZCore::Math::Vector3<double>(0.0, 0.0, 0.0)),
      orientation_(1.0, 0.0, 0.0, 0.0) {
    // new Entry[] leaves plain floats such as norm without a value, so every entry is set before
    // it can be read.
    for (u32 i = 0; i < historySize_; ++i) ZeroEntry(&history_[i]);
}

WiiRemoteHistory::~WiiRemoteHistory() { delete[] history_; }

// Sets the angles to 0 directly. ComputeAngles on a zero accel would give pi, pi and pi/2 instead,
// since atan2(0, 0) is 0 and the offsets are still added.
void WiiRemoteHistory::ZeroEntry(Entry* entry) {
    Measures* all[3] = {&entry->curr, &entry->ave01, &entry->ave02};
    for (Measures* m : all) {
        m->accel = QZCore::Math::Vector3<float>(0.0f, 0.0f, 0.0f);
        m->angle = QZCore::Math::Vector3<float>(0.0f, 0.0f, 0.0f);
        m->norm = 0.0f;
        m->normp = QZCore::Math::Vector3<float>(0.0f, 0.0f, 0.0f);
        m->angvel = QZCore::Math::Vector3<float>(0.0f, 0.0f, 0.0f);
    }
    entry->orientation = QZCore::Math::Quaternion<double>(1.0, 0.0, 0.0, 0.0);
}

// Reads accel, so that must be filled first. An accel of (0, 0, 1) gives x = pi/2 + pi, wrapped to
// -pi/2, the same for y, and z = 0 + pi/2.
void WiiRemoteHistory::ComputeAngles(Measures* m) {
    const QZCore::Math::Vector3<float>& a = m->accel;
    m->angle.x = WrapAngle(std::atan2(a.z, a.y) + kPi);
    m->angle.y = WrapAngle(std::atan2(a.z, a.x) + kPi);
    m->angle.z = WrapAngle(std::atan2(a.y, a.x) + kHalfPi);
}

void WiiRemoteHistory::AddInputs(const QZCore::Math::Vector3<float>& accel,
                                 const QZCore::Math::Vector3<float>& angvel) {
    // The reference is taken before the position moves on, so it keeps naming this slot, which
    // holds the oldest entry once the ring is full. Until the call returns, GetPastEntry(0)
    // already points at this partly written entry.
    Entry& e = history_[historyPos_];
    if (++historyPos_ == historySize_) historyPos_ = 0;

    const float x = accel.x, y = accel.y, z = accel.z;
    const float norm = std::sqrt(x * x + y * y + z * z);
    const float normXY = std::sqrt(x * x + y * y);
    const float normXZ = std::sqrt(x * x + z * z);
    const float normYZ = std::sqrt(y * y + z * z);

    const QZCore::Math::Vector3<double> accelD(accel);
    accAverage01_.AddSample(accelD);
    accAverage02_.AddSample(accelD);
    normAverage01_.AddSample(norm);
    normAverage02_.AddSample(norm);
    normXYAverage01_.AddSample(normXY);
    normXYAverage02_.AddSample(normXY);
    normXZAverage01_.AddSample(normXZ);
    normXZAverage02_.AddSample(normXZ);
    normYZAverage01_.AddSample(normYZ);
    normYZAverage02_.AddSample(normYZ);

    e.curr.accel = accel;
    e.ave01.accel = ToFloat(accAverage01_.GetAverage());
    e.ave02.accel = ToFloat(accAverage02_.GetAverage());
    ComputeAngles(&e.curr);
    // The averaged angles come from the averaged accel, not from averaging angles: 3.1 and -3.1
    // are nearly the same tilt, yet their mean is 0.
    ComputeAngles(&e.ave01);
    ComputeAngles(&e.ave02);

    e.curr.norm = norm;
    // This is the mean of the lengths, not the length of the mean accel. Readings of (1, 0, 0) and
    // (-1, 0, 0) average to a norm of 1 although their mean accel is zero.
    e.ave01.norm = static_cast<float>(normAverage01_.GetAverage());
    e.ave02.norm = static_cast<float>(normAverage02_.GetAverage());
    e.curr.normp = QZCore::Math::Vector3<float>(normYZ, normXZ, normXY);
    e.ave01.normp = QZCore::Math::Vector3<float>(static_cast<float>(normYZAverage01_.GetAverage()),
                                                 static_cast<float>(normXZAverage01_.GetAverage()),
                                                 static_cast<float>(normXYAverage01_.GetAverage()));
    e.ave02.normp = QZCore::Math::Vector3<float>(static_cast<float>(normYZAverage02_.GetAverage()),
                                                 static_cast<float>(normXZAverage02_.GetAverage()),
                                                 static_cast<float>(normXYAverage02_.GetAverage()));

    const QZCore::Math::Vector3<double> angvelD(angvel);
    angvelAverage01_.AddSample(angvelD);
    angvelAverage02_.AddSample(angvelD);
    e.curr.angvel = angvel;
    e.ave01.angvel = ToFloat(angvelAverage01_.GetAverage());
    e.ave02.angvel = ToFloat(angvelAverage02_.GetAverage());

    // The rotation of one sample period, the newest on the left.
    const float angle = angvel.Length() / refreshRate_;
    // Without rotation the vector has no direction to serve as an axis, so the orientation is left
    // as it was. Otherwise an angvel of length 2.5 at 25 samples a second turns it by 0.1.
    if (angle != 0.0f) {
        const QZCore::Math::Quaternion<double> rotation(static_cast<double>(angle), angvelD);
        orientation_ = rotation * orientation_;
    }
    e.orientation = orientation_;
}

BalanceBoardHistory::BalanceBoardHistory(float length, float refreshRate)
    : historySize_(HistorySize(length, refreshRate)),
      history_(new Entry[historySize_]),
      historyPos_(0),
      weightAverage01_(Samples(0.1f, refreshRate), 0.0),
      weightAverage1_(Samples(1.0f, refreshRate), 0.0),
      lrAverage01_(Samples(0.1f, refreshRate), 0.0),
      lrAverage1_(Samples(1.0f, refreshRate), 0.0),
      fbAverage01_(Samples(0.1f, refreshRate), 0.0),
      fbAverage1_(Samples(1.0f, refreshRate), 0.0) {
    for (u32 i = 0; i < historySize_; ++i) {
        history_[i].ave01.weight = 0.0f;
        history_[i].ave01.cob = QZCore::Math::Vector2<float>(0.0f, 0.0f);
        history_[i].ave1 = history_[i].ave01;
    }
}

BalanceBoardHistory::~BalanceBoardHistory() { delete[] history_; }

// Weight and the two axes of the centre of balance are averaged separately, so a reading taken
// under little weight moves the averaged centre as much as one under full weight.
void BalanceBoardHistory::AddInputs(float weight, const QZCore::Math::Vector2<float>& cob) {
    Entry& e = history_[historyPos_];
    if (++historyPos_ == historySize_) historyPos_ = 0;
    weightAverage01_.AddSample(weight);
    weightAverage1_.AddSample(weight);
    lrAverage01_.AddSample(cob.x);
    lrAverage1_.AddSample(cob.x);
    fbAverage01_.AddSample(cob.y);
    fbAverage1_.AddSample(cob.y);
    e.ave01.weight = static_cast<float>(weightAverage01_.GetAverage());
    e.ave01.cob = QZCore::Math::Vector2<float>(static_cast<float>(lrAverage01_.GetAverage()),
                                               static_cast<float>(fbAverage01_.GetAverage()));
    e.ave1.weight = static_cast<float>(weightAverage1_.GetAverage());
    e.ave1.cob = QZCore::Math::Vector2<float>(static_cast<float>(lrAverage1_.GetAverage()),
                                              static_cast<float>(fbAverage1_.GetAverage()));
}

}  // namespace InputTracker

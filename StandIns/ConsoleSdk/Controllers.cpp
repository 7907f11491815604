// The remote driver stand-in (WPAD, KPAD, WBC) and its host side.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/KPAD.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"
#include "ConsoleSdk/WBC.h"
#include "ConsoleSdk/WPAD.h"

namespace {

const int64_t kSamplePeriod = OS_TIMER_CLOCK / 200;  // 200 Hz
const int kRingSize = KPAD_MAX_READ_BUFS;
const uint32_t kWorkMemorySize = 0x6000;
const int kCalibrationSteps = 60;

struct Sample {
    KPADStatus kpad;
    KPADUnifiedWpadStatus raw;
};

struct Channel {
    bool connected = false;
    bool waiting = false;  // switched on before the driver was up: connects once it is
    bool board = false;    // a Balance Board rather than a remote
    bool hasMpls = false, hasNunchuk = false;
    bool mplsOn = false;
    uint8_t mplsMode = 0;
    bool dpdOn = false;
    int calibration = -1;  // steps to go; -1 when none runs
    bool calibrationHeld = false;  // the remote is not held still: the calibration does not advance
    uint32_t hold = 0;
    bool pointerOn = false;
    float pointer[3] = {0, 0, 1};
    float acc[3] = {0, 1, 0};
    float gyro[3] = {0, 0, 0};
    std::shared_ptr<const Host::MotionRecording> motion;
    int64_t motionStart = 0;
    int battery = 4;
    WPADAccGravityUnit unit[2] = {{100, 100, 100}, {200, 200, 200}};
    float repeatDelay = 0, repeatPulse = 0;
    uint32_t prevHold = 0;
    int64_t holdSince = 0, lastRepeat = 0;
    bool motorOn = false;
    int motorOnCommands = 0, motorCommands = 0;
    int infoRequests = 0;
    int32_t reportedType = -1;  // device type last reported to the extension callback
    KPADConnectCallback connectCallback = nullptr;
    WPADExtensionCallback extensionCallback = nullptr;
    int64_t lastSample = 0;
    std::deque<Sample> pending;    // newest at the back
    std::vector<Sample> lastRead;  // newest first
    double weights[4] = {0, 0, 0, 0};
    int32_t boardError = 0;
};

struct Deferred {
    enum Kind { DISCONNECT, INFO } kind;
    int chan;
    WPADInfo* info;
    WPADCallback callback;
};

struct Driver {
    std::recursive_mutex mutex;
    Channel chans[WPAD_MAX_CONTROLLERS];
    std::vector<Deferred> deferred;
    WPADAlloc alloc = nullptr;
    WPADFree free = nullptr;
    bool initialised = false;
    bool ready = false;  // the program has seen the driver set up (or read it): waiting remotes connect
    int setupPolls = 0;
    bool boardRegistered = false;
    bool boardCorrectionFails = false;
    int boardZeroResets = 0;
    void* boardWorkArea = nullptr;
    int64_t homePulseEnd = -1;
};

Driver& D() {
    static Driver* driver = new Driver();  // never destroyed: the retrace may still advance it at exit
    return *driver;
}

bool ValidChan(int chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

int32_t DeviceType(const Channel& c) {
    if (c.board) return WPAD_DEV_BALANCE_CHECKER;
    if (c.hasMpls && c.mplsOn) return c.hasNunchuk ? WPAD_DEV_MPLS_FREESTYLE : WPAD_DEV_MOTION_PLUS;
    return c.hasNunchuk ? WPAD_DEV_FREESTYLE : WPAD_DEV_CORE;
}

uint8_t DataFormat(const Channel& c) {
    if (c.board) return WPAD_FMT_BALANCE_CHECKER;
    if (c.hasMpls && c.mplsOn) return WPAD_FMT_MOTION_PLUS;
    if (c.hasNunchuk) return c.dpdOn ? WPAD_FMT_FREESTYLE_ACC_DPD : WPAD_FMT_FREESTYLE_ACC;
    return c.dpdOn ? WPAD_FMT_CORE_ACC_DPD : WPAD_FMT_CORE_ACC;
}

// Tells the program about a change of the attached extension, as the driver does after a connect.
void ReportExtension(int chan) {
    Channel& c = D().chans[chan];
    if (!c.connected) return;
    int32_t type = DeviceType(c);
    if (type == c.reportedType) return;
    c.reportedType = type;
    if (c.extensionCallback) c.extensionCallback(chan, type);
}

int16_t Counts(float g, int16_t unit) {
    double v = std::round(static_cast<double>(g) * unit);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return static_cast<int16_t>(v);
}

Sample MakeSample(int chan, int64_t tick) {
    Channel& c = D().chans[chan];
    Sample s;
    std::memset(&s, 0, sizeof(s));
    uint8_t fmt = DataFormat(c);
    int32_t dev = DeviceType(c);
    // The processed sample names the extension the player holds; a Nunchuk behind MotionPlus is still a
    // Nunchuk there (the raw sample keeps the combined type).
    s.kpad.dev_type = static_cast<uint8_t>(dev == WPAD_DEV_MPLS_FREESTYLE ? WPAD_DEV_FREESTYLE : dev);
    s.kpad.data_format = fmt;
    s.raw.dev = static_cast<uint8_t>(dev);
    s.raw.fmt = fmt;
    if (c.board) {
        for (int i = 0; i < 4; ++i) s.kpad.ex_status.bl.weight[i] = c.weights[i];
        s.kpad.ex_status.bl.weight_err = c.boardError;
        s.raw.bl = s.kpad.ex_status.bl;
        return s;
    }
    float acc[3] = {c.acc[0], c.acc[1], c.acc[2]};
    float gyro[3] = {c.gyro[0], c.gyro[1], c.gyro[2]};
    if (c.motion && tick >= c.motionStart) {
        // Resampled at the driver's rate; the last row holds after the end.
        Host::MotionSample m = c.motion->At(static_cast<double>(tick - c.motionStart) / OS_TIMER_CLOCK);
        for (int i = 0; i < 3; ++i) acc[i] = m.acc[i];
        if (m.hasGyro)
            for (int i = 0; i < 3; ++i) gyro[i] = m.gyro[i];
    }
    uint32_t hold = c.hold;
    if (D().homePulseEnd >= 0 && chan == 0 && tick < D().homePulseEnd) hold |= WPAD_BUTTON_HOME;
    if (!c.hasNunchuk) hold &= ~(WPAD_BUTTON_Z | WPAD_BUTTON_C);
    s.kpad.hold = hold;
    s.kpad.trig = hold & ~c.prevHold;
    s.kpad.release = c.prevHold & ~hold;
    if (hold != c.prevHold) {
        c.holdSince = tick;
        c.lastRepeat = tick;
    } else if (hold != 0 && c.repeatDelay > 0.0f) {
        // Button repeat: the held set fires again after the delay, then every pulse.
        int64_t delay = static_cast<int64_t>(c.repeatDelay * OS_TIMER_CLOCK);
        int64_t pulse = static_cast<int64_t>(c.repeatPulse * OS_TIMER_CLOCK);
        if (tick - c.holdSince >= delay &&
            (c.lastRepeat == c.holdSince || (pulse > 0 && tick - c.lastRepeat >= pulse))) {
            s.kpad.trig |= hold;
            c.lastRepeat = tick;
        }
    }
    c.prevHold = hold;
    s.raw.button = static_cast<uint16_t>(hold);
    s.kpad.acc = KPADVec3{acc[0], acc[1], acc[2]};
    s.raw.accX = Counts(acc[0], c.unit[0].x ? c.unit[0].x : 100);
    s.raw.accY = Counts(acc[1], c.unit[0].y ? c.unit[0].y : 100);
    s.raw.accZ = Counts(acc[2], c.unit[0].z ? c.unit[0].z : 100);
    s.kpad.horizon = KPADVec2{1.0f, 0.0f};
    bool dpdFormat = fmt == WPAD_FMT_CORE_ACC_DPD || fmt == WPAD_FMT_FREESTYLE_ACC_DPD || fmt == WPAD_FMT_MOTION_PLUS;
    if (c.dpdOn && dpdFormat && c.pointerOn) {
        s.kpad.pos = KPADVec2{c.pointer[0], c.pointer[1]};
        s.kpad.dist = c.pointer[2];
        s.kpad.dpd_valid_fg = 2;
    }
    if (c.hasNunchuk) {
        s.kpad.ex_status.fs.stick = KPADVec2{0.0f, 0.0f};
        s.kpad.ex_status.fs.acc = KPADVec3{0.0f, 1.0f, 0.0f};
        s.raw.fsAccY = c.unit[1].y ? c.unit[1].y : 200;
    }
    if (fmt == WPAD_FMT_MOTION_PLUS) {
        s.kpad.mpls.mpls = KPADVec3{gyro[0], gyro[1], gyro[2]};
        s.raw.stat = static_cast<uint8_t>(0x80 | (c.hasNunchuk ? 0x41 : 0));
    }
    return s;
}

void RunDeferred() {
    Driver& d = D();
    std::vector<Deferred> work;
    work.swap(d.deferred);
    for (const Deferred& w : work) {
        Channel& c = d.chans[w.chan];
        if (w.kind == Deferred::DISCONNECT) {
            c.waiting = false;
            if (!c.connected) continue;
            c.connected = false;
            c.board = false;
            c.reportedType = -1;
            c.pending.clear();
            if (c.connectCallback) c.connectCallback(w.chan, -1);
        } else {
            if (!c.connected) {
                if (w.callback) w.callback(w.chan, WPAD_ERR_NO_CONTROLLER);
                continue;
            }
            if (w.info) {
                std::memset(w.info, 0, sizeof(*w.info));
                w.info->battery = static_cast<uint8_t>(c.battery);
                w.info->lowBat = c.battery <= 1;
                w.info->nearempty = c.battery == 0;
                w.info->attach = c.hasNunchuk || c.hasMpls;
                w.info->dpd = c.dpdOn;
            }
            if (w.callback) w.callback(w.chan, WPAD_ERR_NONE);
        }
    }
}

void ConnectLocked(int chan, bool board, bool mpls, bool nunchuk, int64_t tick);

// Makes every sample due up to the tick (at 200 Hz), keeping the newest 16 of each channel.
void GenerateUntil(int64_t tick) {
    Driver& d = D();
    RunDeferred();
    if (d.ready) {
        for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) {
            Channel& c = d.chans[chan];
            if (c.waiting) {
                c.waiting = false;
                ConnectLocked(chan, c.board, c.hasMpls, c.hasNunchuk, tick);
            }
        }
    }
    for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) {
        Channel& c = d.chans[chan];
        if (!c.connected) continue;
        while (c.lastSample + kSamplePeriod <= tick) {
            c.lastSample += kSamplePeriod;
            c.pending.push_back(MakeSample(chan, c.lastSample));
            if (c.pending.size() > static_cast<size_t>(kRingSize)) c.pending.pop_front();
        }
    }
}

void ConnectLocked(int chan, bool board, bool mpls, bool nunchuk, int64_t tick) {
    Channel& c = D().chans[chan];
    if (c.connected) return;
    if (!D().ready) {
        // The driver is not up yet (or the program has not looked at it): the remote connects once it is,
        // when the program's connect callbacks are in place.
        c.waiting = true;
        c.board = board;
        c.hasMpls = mpls && !board;
        c.hasNunchuk = nunchuk && !board;
        return;
    }
    c.connected = true;
    c.board = board;
    c.hasMpls = mpls && !board;
    c.hasNunchuk = nunchuk && !board;
    c.mplsOn = false;
    c.dpdOn = false;
    c.calibration = -1;
    c.prevHold = 0;
    c.motorOn = false;
    c.motorOnCommands = c.motorCommands = 0;
    c.reportedType = -1;
    c.lastSample = tick;
    c.pending.clear();
    c.lastRead.clear();
    if (c.connectCallback) c.connectCallback(chan, 0);
    // The driver reports what is attached (a bare remote reports nothing).
    if (DeviceType(c) != WPAD_DEV_CORE) {
        ReportExtension(chan);
    } else {
        c.reportedType = WPAD_DEV_CORE;
    }
}

void OnRemoteCommand(const Host::ScriptCommand& cmd);
void OnBoardCommand(const Host::ScriptCommand& cmd);
void OnHbmCommand(const Host::ScriptCommand& cmd);

// The script's commands for the controllers and the driver's own clock, subscribed once. Never called
// with the driver's lock held: the player's lock always comes first.
void EnsureSubscribed() {
    static std::once_flag once;
    std::call_once(once, [] {
        Host::ScriptPlayer& p = Host::ScriptPlayer::Instance();
        p.Subscribe("remote", OnRemoteCommand);
        p.Subscribe("board", OnBoardCommand);
        p.Subscribe("hbm", OnHbmCommand);
        // The driver samples at 200 Hz as the clock moves: every advance of the player (each display
        // retrace, each read) makes the samples due by then.
        p.AddTimeKeeper([](int64_t ticks) {
            std::lock_guard<std::recursive_mutex> lock(D().mutex);
            GenerateUntil(ticks);
        });
    });
}

// Remotes switched on from the first frame of a script must not be missed by a retrace that comes before
// the program starts the driver: the driver listens from the start.
const bool kSubscribedAtStart = (EnsureSubscribed(), true);

uint32_t ButtonBit(const std::string& name) {
    static const struct {
        const char* name;
        uint32_t bit;
    } table[] = {{"A", WPAD_BUTTON_A},       {"B", WPAD_BUTTON_B},         {"1", WPAD_BUTTON_1},
                 {"2", WPAD_BUTTON_2},       {"PLUS", WPAD_BUTTON_PLUS},   {"MINUS", WPAD_BUTTON_MINUS},
                 {"HOME", WPAD_BUTTON_HOME}, {"UP", WPAD_BUTTON_UP},       {"DOWN", WPAD_BUTTON_DOWN},
                 {"LEFT", WPAD_BUTTON_LEFT}, {"RIGHT", WPAD_BUTTON_RIGHT}, {"Z", WPAD_BUTTON_Z},
                 {"C", WPAD_BUTTON_C}};
    for (const auto& e : table)
        if (name == e.name) return e.bit;
    return 0;
}

void OnRemoteCommand(const Host::ScriptCommand& cmd) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    int64_t at = Host::FrameStartTicks(cmd.frame);
    GenerateUntil(at);
    // The reader has checked every number: the port 0..3, the level 0..4, the others within a float.
    int chan = static_cast<int>(cmd.Number(0));
    const std::string& what = cmd.Word(1);
    auto has = [&](const char* word) {
        for (size_t i = 2; i < cmd.words.size(); ++i)
            if (cmd.words[i].text == word) return true;
        return false;
    };
    auto num = [&](size_t i) { return cmd.Float(i); };
    Channel& c = D().chans[chan];
    if (what == "connect") {
        ConnectLocked(chan, false, has("mpls"), has("nunchuk"), at);
    } else if (what == "disconnect") {
        D().deferred.push_back(Deferred{Deferred::DISCONNECT, chan, nullptr, nullptr});
        RunDeferred();
    } else if (what == "extension") {
        c.hasMpls = has("mpls");
        c.hasNunchuk = has("nunchuk");
        ReportExtension(chan);
    } else if (what == "buttons") {
        uint32_t bits = 0;
        for (size_t i = 2; i < cmd.words.size(); ++i) bits |= ButtonBit(cmd.words[i].text);
        c.hold = bits;
    } else if (what == "pointer") {
        if (cmd.Word(2) == "off") {
            c.pointerOn = false;
        } else {
            c.pointerOn = true;
            c.pointer[0] = num(2);
            c.pointer[1] = num(3);
            c.pointer[2] = cmd.words.size() > 4 ? num(4) : 1.0f;
        }
    } else if (what == "accel") {
        c.motion.reset();
        for (int i = 0; i < 3; ++i) c.acc[i] = num(2 + i);
    } else if (what == "gyro") {
        for (int i = 0; i < 3; ++i) c.gyro[i] = num(2 + i);
    } else if (what == "battery") {
        c.battery = static_cast<int>(cmd.Number(2));
    } else if (what == "motion") {
        c.motion = Host::ScriptPlayer::Instance().Motion(cmd.Word(2));
        c.motionStart = at;
    }
}

void OnBoardCommand(const Host::ScriptCommand& cmd) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    int64_t at = Host::FrameStartTicks(cmd.frame);
    GenerateUntil(at);
    const std::string& what = cmd.Word(0);
    Channel& c = D().chans[3];
    if (what == "connect") {
        ConnectLocked(3, true, false, false, at);
    } else if (what == "disconnect") {
        if (c.board) D().deferred.push_back(Deferred{Deferred::DISCONNECT, 3, nullptr, nullptr});
        RunDeferred();
    } else if (what == "weight") {
        // The reader has checked every number: the loads within a float, the error within 32 bits.
        for (int i = 0; i < 4; ++i) c.weights[i] = cmd.Number(1 + i);
    } else if (what == "error") {
        c.boardError = static_cast<int32_t>(cmd.Number(1));
    } else if (what == "registered") {
        D().boardRegistered = cmd.Word(1) == "yes";
    }
}

void OnHbmCommand(const Host::ScriptCommand& cmd) {
    if (cmd.Word(0) != "open") return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    int64_t at = Host::FrameStartTicks(cmd.frame);
    GenerateUntil(at);
    // HOME on the first remote for a few frames, as a player would press it.
    D().homePulseEnd = Host::FrameStartTicks(cmd.frame + 6);
}

}  // namespace

namespace Host {
namespace Controllers {

void ResetSpeakers();

void Reset() {
    EnsureSubscribed();
    // Before the driver's lock: the speakers' state goes with interrupts disabled, which come first.
    ResetSpeakers();
    Driver& d = D();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    for (Channel& c : d.chans) c = Channel();
    d.deferred.clear();
    d.setupPolls = 0;
    d.boardRegistered = false;
    d.boardCorrectionFails = false;
    d.boardZeroResets = 0;
    d.boardWorkArea = nullptr;
    d.homePulseEnd = -1;
    d.initialised = false;
    d.ready = false;
}

void Update() {
    EnsureSubscribed();
    ScriptPlayer::Instance().AdvanceTo(ClockTicks());
}

void Connect(int chan, bool motionPlus, bool nunchuk) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    ConnectLocked(chan, false, motionPlus, nunchuk, ClockTicks());
}

void Disconnect(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    D().deferred.push_back(Deferred{Deferred::DISCONNECT, chan, nullptr, nullptr});
    RunDeferred();
}

void SetExtensions(int chan, bool motionPlus, bool nunchuk) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    D().chans[chan].hasMpls = motionPlus;
    D().chans[chan].hasNunchuk = nunchuk;
    ReportExtension(chan);
}

void SetButtons(int chan, uint32_t holdBits) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    D().chans[chan].hold = holdBits;
}

void SetPointer(int chan, bool on, float x, float y, float distance) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    Channel& c = D().chans[chan];
    c.pointerOn = on;
    c.pointer[0] = x;
    c.pointer[1] = y;
    c.pointer[2] = distance;
}

void SetAcceleration(int chan, float x, float y, float z) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    Channel& c = D().chans[chan];
    c.motion.reset();
    c.acc[0] = x, c.acc[1] = y, c.acc[2] = z;
}

void SetGyro(int chan, float x, float y, float z) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    Channel& c = D().chans[chan];
    c.gyro[0] = x, c.gyro[1] = y, c.gyro[2] = z;
}

void PlayMotion(int chan, std::shared_ptr<const MotionRecording> recording, int64_t startTicks) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    D().chans[chan].motion = recording;
    D().chans[chan].motionStart = startTicks;
}

void SetBattery(int chan, int level) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].battery = level;
}

void SetGravityUnit(int chan, uint32_t type, int16_t x, int16_t y, int16_t z) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].unit[type ? 1 : 0] = WPADAccGravityUnit{x, y, z};
}

void SetSetupPolls(int polls) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().setupPolls = polls;
}

void ConnectBoard() {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    ConnectLocked(3, true, false, false, ClockTicks());
}

void DisconnectBoard() { Disconnect(3); }

void SetBoardWeights(double frontRight, double backRight, double frontLeft, double backLeft) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    double* w = D().chans[3].weights;
    w[0] = frontRight, w[1] = backRight, w[2] = frontLeft, w[3] = backLeft;
}

void SetBoardError(int32_t error) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    GenerateUntil(ClockTicks());
    D().chans[3].boardError = error;
}

void SetBoardRegistered(bool registered) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().boardRegistered = registered;
}

void HoldMotionPlusCalibration(int chan, bool held) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].calibrationHeld = held;
}

void SetBoardCorrectionFails(bool fails) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().boardCorrectionFails = fails;
}

int BoardZeroResets() {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().boardZeroResets;
}

void* BoardWorkArea() {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().boardWorkArea;
}

bool IsConnected(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].connected;
}
bool IsMotionPlusOn(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].mplsOn;
}
bool IsPointerOn(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].dpdOn;
}
bool IsMotorOn(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].motorOn;
}
int MotorOnCommands(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].motorOnCommands;
}
int MotorCommands(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].motorCommands;
}
float ButtonRepeatDelay(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].repeatDelay;
}
float ButtonRepeatPulse(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].repeatPulse;
}
int InfoRequests(int chan) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().chans[chan].infoRequests;
}

void* RequestDriverMemory(uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().alloc ? D().alloc(size) : nullptr;
}

}  // namespace Controllers
}  // namespace Host

extern "C" {

uint32_t WPADGetWorkMemorySize(void) { return kWorkMemorySize; }

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().alloc = alloc;
    D().free = free;
}

int32_t WPADGetStatus(void) {
    {
        std::lock_guard<std::recursive_mutex> lock(D().mutex);
        Driver& d = D();
        if (!d.initialised) return 0;
        if (d.setupPolls < 0) return 1;
        if (d.setupPolls > 0) {
            --d.setupPolls;
            return 1;
        }
        if (d.ready) return WPAD_STATE_SETUP;
        d.ready = true;
    }
    // Remotes switched on before the driver was up connect now (outside the driver's lock: the player's
    // lock comes first).
    Host::Controllers::Update();
    return WPAD_STATE_SETUP;
}

void WPADRegisterBLCWorkarea(void* workArea) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    if (workArea) D().boardWorkArea = workArea;
}

int32_t WPADIsRegisteredBLC(void) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().boardRegistered ? 1 : 0;
}

WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback) {
    if (!ValidChan(chan)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    WPADExtensionCallback old = D().chans[chan].extensionCallback;
    D().chans[chan].extensionCallback = callback;
    return old;
}

int32_t WPADProbe(int32_t chan, uint32_t* type) {
    if (!ValidChan(chan)) return WPAD_ERR_NO_CONTROLLER;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    const Channel& c = D().chans[chan];
    if (!c.connected) {
        if (type) *type = WPAD_DEV_NOT_FOUND;
        return WPAD_ERR_NO_CONTROLLER;
    }
    if (type) *type = static_cast<uint32_t>(DeviceType(c));
    return WPAD_ERR_NONE;
}

void WPADDisconnect(int32_t chan) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().deferred.push_back(Deferred{Deferred::DISCONNECT, chan, nullptr, nullptr});
}

int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback) {
    if (!ValidChan(chan)) return WPAD_ERR_NO_CONTROLLER;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Channel& c = D().chans[chan];
    ++c.infoRequests;
    if (!c.connected) return WPAD_ERR_NO_CONTROLLER;
    D().deferred.push_back(Deferred{Deferred::INFO, chan, info, callback});
    return WPAD_ERR_NONE;
}

void WPADControlMotor(int32_t chan, uint32_t command) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Channel& c = D().chans[chan];
    if (!c.connected) return;
    c.motorOn = command == WPAD_MOTOR_RUMBLE;
    ++c.motorCommands;
    if (c.motorOn) ++c.motorOnCommands;
}

void WPADGetAccGravityUnit(int32_t chan, uint32_t type, WPADAccGravityUnit* unit) {
    if (!ValidChan(chan) || !unit) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    *unit = D().chans[chan].unit[type ? 1 : 0];
}

void KPADInit(void) {
    EnsureSubscribed();
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Driver& d = D();
    if (d.initialised) return;
    d.initialised = true;
    // The driver takes its work memory through the registered allocator.
    if (d.alloc) {
        for (int i = 0; i < 3; ++i) {
            if (!d.alloc(kWorkMemorySize / 3)) OSReport("WPAD: work memory refused\n");
        }
    }
}

int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length) {
    if (!ValidChan(chan)) return 0;
    bool catchUp = false;
    {
        std::lock_guard<std::recursive_mutex> lock(D().mutex);
        if (D().initialised && !D().ready) catchUp = D().ready = true;
    }
    if (!OSStandIn::InterruptsDisabledHere() || catchUp) {
        Host::Controllers::Update();
    } else {
        // With interrupts off nothing else runs (no retrace, no script): the read takes the samples the
        // driver has made by now. Taking the player here would also put the interrupt lock before the
        // player's, against the order the retrace takes them in.
        std::lock_guard<std::recursive_mutex> lock(D().mutex);
        GenerateUntil(Host::ClockTicks());
    }
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Channel& c = D().chans[chan];
    c.lastRead.clear();
    if (!c.connected) return 0;
    uint32_t n = static_cast<uint32_t>(c.pending.size());
    if (n > length) n = length;
    for (uint32_t i = 0; i < n; ++i) {
        c.lastRead.push_back(c.pending[c.pending.size() - 1 - i]);
        if (samples) samples[i] = c.lastRead.back().kpad;
    }
    c.pending.clear();
    return static_cast<int32_t>(n);
}

void KPADGetUnifiedWpadStatus(int32_t chan, KPADUnifiedWpadStatus* samples, uint32_t count) {
    if (!ValidChan(chan) || !samples) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    const Channel& c = D().chans[chan];
    for (uint32_t i = 0; i < count; ++i) {
        if (i < c.lastRead.size()) {
            samples[i] = c.lastRead[i].raw;
        } else {
            std::memset(&samples[i], 0, sizeof(samples[i]));
            samples[i].err = WPAD_ERR_NO_CONTROLLER;
        }
    }
}

void KPADSetConnectCallback(int32_t chan, KPADConnectCallback callback) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].connectCallback = callback;
}

void KPADEnableMpls(int32_t chan, uint8_t mode) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Channel& c = D().chans[chan];
    c.mplsMode = mode;
    if (c.mplsOn) return;
    c.mplsOn = true;
    ReportExtension(chan);
}

void KPADDisableMpls(int32_t chan) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Channel& c = D().chans[chan];
    if (!c.mplsOn) return;
    c.mplsOn = false;
    c.calibration = -1;
    ReportExtension(chan);
}

uint8_t KPADGetMplsStatus(int32_t chan) {
    if (!ValidChan(chan)) return 0;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    const Channel& c = D().chans[chan];
    return (c.connected && c.hasMpls && c.mplsOn) ? c.mplsMode : 0;
}

void KPADStartMplsCalibration(int32_t chan) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].calibration = kCalibrationSteps;
}

float KPADWorkMplsCalibration(int32_t chan) {
    if (!ValidChan(chan)) return -1.0f;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    Channel& c = D().chans[chan];
    if (c.calibration < 0 || !c.connected || !c.hasMpls || !c.mplsOn) return -1.0f;
    if (c.calibrationHeld) return static_cast<float>(c.calibration) / kCalibrationSteps;
    --c.calibration;
    float left = static_cast<float>(c.calibration) / kCalibrationSteps;
    if (c.calibration == 0) c.calibration = -1;
    return left;
}

uint32_t KPADGetMplsWorkSize(void) { return 0x1000; }

void KPADSetMplsWorkarea(void*) {}
void KPADEnableStickCrossClamp(void) {}

void KPADEnableDPD(int32_t chan) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].dpdOn = true;
}

void KPADDisableDPD(int32_t chan) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].dpdOn = false;
}

void KPADSetPosParam(int32_t, float, float) {}
void KPADSetHoriParam(int32_t, float, float) {}
void KPADSetDistParam(int32_t, float, float) {}
void KPADSetAccParam(int32_t, float, float) {}

void KPADSetBtnRepeat(int32_t chan, float delay, float pulse) {
    if (!ValidChan(chan)) return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().chans[chan].repeatDelay = delay;
    D().chans[chan].repeatPulse = pulse;
}

void KPADSetPosPlayMode(int32_t, uint8_t) {}
void KPADSetHoriPlayMode(int32_t, uint8_t) {}
void KPADSetDistPlayMode(int32_t, uint8_t) {}
void KPADSetAccPlayMode(int32_t, uint8_t) {}

void KPADResetWbcZeroPoint(void) {
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    ++D().boardZeroResets;
}

int32_t WBCGetTGCWeight(double weight, double* corrected, const KPADUnifiedWpadStatus* status) {
    if (!corrected || !status || status->fmt != WPAD_FMT_BALANCE_CHECKER) return WBC_ERROR_FAILED;
    {
        std::lock_guard<std::recursive_mutex> lock(D().mutex);
        if (D().boardCorrectionFails) return WBC_ERROR_FAILED;
    }
    // The stand-in's board has no temperature drift and sits at standard gravity.
    *corrected = weight;
    return WBC_ERROR_NONE;
}

}  // extern "C"

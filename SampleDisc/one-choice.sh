# Sourced by the game-run tests (through shown-keys.sh's whole_run): each screen takes one choice a showing. The
# sample scripts press A a second time 12 fields after each choice that leaves its screen or asks a question (an
# impatient player); that press must choose nothing. The runs print each line's frame (TAVIMO_TRACE_FRAMES, set
# here for every run of the test); whole_run reads them here and takes them off the run's output before its
# other checks. From the movie trace (TAVIMO_TRACE_MOVIES), a choice is a call a movie makes from the handlers it
# ran on a press (after its "takes" line of a button let go or a key pressed, in that frame, before its clock's
# frame code: the pointer lighting a button is none), and it is decisive when it leaves the screen (a call of "NavEvent" with a
# flow event other than "go", the screen let go a few frames later), asks a question ("PlayMotionPlusVideo",
# "Quit", "ShowSurvivalWarning") or answers one ("CloseDialog", "ExceptionSignal", "CloseStrapScreen"):
# - no choice comes less than 16 fields after a decisive one (a later frame: a second press, not the same one);
# - a showing of a screen (a view of its movie, up to its "ends" line) leaves it once;
# - a question is not asked again while the dialog it opened is up, nor in the same showing after its yes
#   ("CloseDialog(2)").
export TAVIMO_TRACE_FRAMES=1
one_choice() {  # one_choice <run output> <run name>
    local faults
    faults=$(LC_ALL=C awk '
        { frame = -1; line = $0 }
        /^@[0-9]+ / { frame = substr($1, 2) + 0; line = substr($0, length($1) + 2) }
        { $0 = line }
        /^Flash trace: movie [^ ]* takes / { chain[$4] = -2 }
        /^Flash trace: movie [^ ]* takes (mouse [0-9]+ up|key down) / { chain[$4] = frame; pressed[$4] = 1 }
        /^Flash trace: movie [^ ]* runs onClipEvent\(enterFrame\)/ { chain[$4] = -2 }
        /^Flash trace: movie [^ ]* calls / {
            movie = $4; call = $0; sub(/^[^ ]* [^ ]* [^ ]* [^ ]* calls /, "", call)
            choice = frame >= 0 && chain[movie] == frame
            leaving = call ~ /^NavEvent\("/ && call != "NavEvent(\"go\")"
            asking = call ~ /^(PlayMotionPlusVideo|Quit|ShowSurvivalWarning)\(/
            answering = call ~ /^(CloseDialog|ExceptionSignal|CloseStrapScreen)\(/
            if (choice && decided != "" && frame > decidedAt && frame - decidedAt < 16)
                print "  " movie " took " call " " frame - decidedAt " fields after " decided
            if (choice && (leaving || asking || answering)) { decided = movie " took " call; decidedAt = frame }
            if (pressed[movie] && leaving) {
                if (left[movie] != "") print "  " movie " left one showing twice: " left[movie] ", then " call
                left[movie] = call
            }
            if (asking) {
                if (question != "") print "  " movie " asked " call " while its question was up (" question ")"
                else if (yes[movie] != "") print "  " movie " asked " call " again after the answer yes to " yes[movie]
                question = movie " " call; asker = movie; asked = call
            }
            if (movie == "dialogmessage.swf" && call ~ /^CloseDialog\(/) {
                if (call == "CloseDialog(2)" && asker != "") yes[asker] = asked
                question = ""
            }
        }
        /^Flash trace: movie [^ ]* ends: / { left[$4] = ""; yes[$4] = ""; pressed[$4] = 0; chain[$4] = -2 }
    ' "$1")
    [ -z "$faults" ] || { echo "FAIL $2: a screen took a second choice:"; echo "$faults" | head -10; failed=1; }
}

# Sourced by the run tests: a sample script, written for the 4:3 display the sample scripts are written for, made
# for a 16:9 one (TAVIMO_ASPECT=16:9). The pointer's y is scaled to reach the same points of the menus' stage (the
# stage spans y -0.75 to 0.75 on 4:3, -1 to 1 on 16:9: docs/sample-runs.md gives both for each button), and the
# motion files are named from the script's folder, so that the script runs from any folder.
widescreen_script() {  # widescreen_script <script> <16:9 script to write>
    awk -v dir="$(cd "$(dirname "$1")" && pwd)" '
        /^@/ && $2 == "remote" && $4 == "pointer" && NF >= 6 { $6 = sprintf("%.7f", $6 * 4 / 3) }
        /^@/ && $2 == "remote" && $4 == "motion" && $5 !~ /^\// { $5 = dir "/" $5 }
        { print }' "$1" >"$2"
}

# The sample disc's files each fuzz target starts from, one a line; sourced by scripts/run-fuzz.sh and
# fuzz/replay-inputs.sh. Usage: seed_files <target> <source root> <build folder with the built disc>
seed_files() {
  local src="$2/SampleDisc" disc="$3/disc"
  case "$1" in
    archive) echo "$disc/data.pak" ;;
    xml_buffer) find "$src" -name '*.xml' ;;
    ui_strings) find "$src/pak/language" "$src/disc/language" -name '*.xml' ;;
    flow) find "$src/pak/Navigation" -name '*.xml' ;;
    award_rules) echo "$src/pak/WatchLists/awards.xml" ;;
    host_script) echo "$src/default-script.txt" ;;
    ogg) echo "$disc/SoundTest/musicloop.ogg" "$disc/SoundTest/voiceline.ogg" ;;
    vorn_project) find "$src/disc/tracks" -name '*.vorn' ;;
    track_config) find "$src/disc/tracks" -name 'config.xml' ;;
    menu_lists) find "$src/disc/tracks" "$src/disc/UI_Videos" -name '*.xml' ;;
    video) echo "$disc/VideoTest/video.bik" ;;
    music_config) find "$src/disc/Music" -name 'config.xml' ;;
    speech_config) find "$src/disc/UI_Speech" -name '*.xml' ;;
    # The disc's movies and the Flash kit's fixtures (valid and hostile, written from the format's description).
    swf_movie) find "$disc/flash" -name '*.swf' 2>/dev/null; find "$2/StandIns/FlashKit/Tests/fixtures" -name '*.swf' ;;
  esac
}

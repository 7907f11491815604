# Writes a HUD movie that moves many placed clips by code every frame, from the sample HUD's description:
#   awk -v style=<clips|loop> -f many-clips-hud.awk movies/hud.txt >many-clips-hud.txt
#   swfmake many-clips-hud.txt flash/hud.swf
# 300 clips of a small square (a sprite holding the shape), placed by the root's first frame at depths 100 to 399
# and named c0 to c299, in rows of 30 across the stage's middle, each moved (its _x and _y) and turned (its
# _rotation) every frame:
# clips: by its own code, as a HUD's particles are: each clip's onClipEvent(enterFrame) counts its frames in a
#        variable of its own (set by its onClipEvent(load)) and places itself by it (the default);
# loop:  by one clip's onEnterFrame, which finds each clip by its name and sets its place and turn.
function lines(text) { gsub(/`/, "\n", text); print text }
/^frame$/ && !done {
  lines("shape 42 rect -6 -6 12 12 fill #ffffff60`sprite 43`  place 1 42`  frame`end")
  for (i = 0; i < 300; i++) {
    x = 40 + (i % 30) * 40
    y = 200 + int(i / 30) * 30
    print "place " (100 + i) " 43 name c" i " at " x " " y
    if (style == "loop") continue
    lines("onClipEvent load`  set this.t = " i "`end")
    lines("onClipEvent enterFrame`  set this.t = this.t + 1`  set this._x = " x " + this.t % 20")
    lines("  set this._y = " y " + this.t % 10`  set this._rotation = this.t * 3 % 360`end")
  }
  if (style == "loop") {
    lines("sprite 41`  frame`end`place 41 41 name mover")
    lines("function mover.onEnterFrame()`  set _root.turns = _root.turns + 1`  var t = _root.turns`  var i = 0")
    lines("  while i < 300`    var c = _root[\"c\" + i]`    set c._x = 40 + (i % 30) * 40 + (t % 20)")
    lines("    set c._y = 200 + int(i / 30) * 30 + (t % 10)`    set c._rotation = (t * 3 + i) % 360`    set i = i + 1")
    lines("  endwhile`end`action set _root.turns = 0")
  }
  done = 1
}
{ print }

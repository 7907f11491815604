# Writes a HUD movie whose frame code reads the length of a 1 MiB text in a loop, from the sample HUD's
# description:
#   awk -f long-text-hud.awk movies/hud.txt >long-text-hud.txt && swfmake long-text-hud.txt flash/hud.swf
# The sample HUD with a clip whose frame code calls a function that makes a text of 524,288 "é" (1 MiB of UTF-8)
# once, then, without end, reads its length and its last character.
/^frame$/ && !done {
  print "function measuring()\n  if _root.longText == undefined\n    var s = \"\303\251\303\251\303\251\303\251\303\251\303\251\303\251\303\251\"\n    var i = 0\n    while i < 16\n      set s = s + s\n      set i = i + 1\n    endwhile\n    set _root.longText = s\n  endif\n  while 1\n    set _root.measured = _root.longText.length\n    set _root.last = _root.longText.charAt(524287)\n  endwhile\nend"
  print "sprite 41\n  action _root.measuring()\n  frame\n  frame\nend\nplace 41 41 name measurer"
  done = 1
}
{ print }

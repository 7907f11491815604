# Writes a HUD movie that spends every budget of work it has, from the sample HUD's description:
#   awk -f hostile-hud.awk movies/hud.txt >hostile-hud.txt && swfmake hostile-hud.txt flash/hud.swf
# The sample HUD with every function the game calls first spending its entry's whole budget (a string doubled,
# a count to 1e9, calls of a name nobody defined, a string joined to itself, in turn), the movie left playing
# and a clip whose frame code counts to 1e9 every frame.
BEGIN { spenders[0] = "doubled"; spenders[1] = "counted"; spenders[2] = "undefinedCalls"; spenders[3] = "joined" }
/^stop$/ { next }
/^function (set|end|reset|photo)/ { print; print "  " spenders[n++ % 4] "()"; next }
/^frame$/ {
  print "function doubled()\n  set s = \"0123456789\"\n  while 1\n    set s = s + s\n  endwhile\nend"
  print "function counted()\n  var n = 0\n  while n < 1000000000\n    set n = n + 1\n  endwhile\nend"
  print "function undefinedCalls()\n  while 1\n    nowhere()\n  endwhile\nend"
  print "function joined()\n  set t = \"\"\n  while 1\n    set t = t + \"0123456789abcdef\" + t\n  endwhile\nend"
  print "sprite 40\n  action _root.counted()\n  frame\n  frame\nend\nplace 40 40 name spender"
}
{ print }

# Writes a HUD movie whose frame code moves many values in a loop, from the sample HUD's description:
#   awk -f looping-hud.awk movies/hud.txt >looping-hud.txt && swfmake looping-hud.txt flash/hud.swf
# The sample HUD with a clip whose frame code calls a function that, without end, pushes 4,000 numbers (one Push:
# a call's constant arguments) and calls a name nobody defined with them.
/^frame$/ && !done {
  line = "  nowhere(1"
  for (i = 2; i <= 4000; i++) line = line ", " i
  print "function pushing()\n  while 1\n" line ")\n  endwhile\nend"
  print "sprite 41\n  action _root.pushing()\n  frame\n  frame\nend\nplace 41 41 name pusher"
  done = 1
}
{ print }

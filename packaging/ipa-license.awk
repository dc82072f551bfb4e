# The IPA Font License's text out of the Debian package's machine-readable copyright file:
# its stand-alone "License: IPA-1" paragraph, unindented, " ." lines empty, with the font's
# copyright line in front.
/^Files: \*\.ttf/ { fonts = 1 }
fonts && /^Copyright:/ { sub(/^Copyright: */, ""); copyright = $0; fonts = 0 }
/^License: IPA-1$/ && previous == "" {
  text = 1
  print "IPA Gothic (ipag.ttf), Copyright " copyright
  print ""
  next
}
text && /^ / { line = substr($0, 2); print (line == "." ? "" : line); next }
text { exit }
{ previous = $0 }

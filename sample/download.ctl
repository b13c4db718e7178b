Blank UFO sighting report form (^REPORT.TXT^, text)
files/report.txt
Checklist of night sky look-alikes (^LOOKALIK.TXT^, text)
files/lookalik.txt

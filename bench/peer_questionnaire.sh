#!/usr/bin/env bash
# The benchmarks' yardstick for a scripted run: the same questions asked with
# read, the same fifteen CR LF lines written to BBSAPP.TXT, the same
# transcript on standard output (the password as asterisks, the closing text
# with the default addresses).
prompts=(
  "Your BBS's Name: " "Your BBS's Phone Number (Include Areacode): " "Your Voice Number (Include Areacode): "
  "Street Address: " "City: " "State: " "Your BBS's Maximum Baud Rate: " "Your Frontend Mailer: "
  "Your Systems Flags: " "Computer Hardware (386-40, 486-33, ETC.): "
  "Position Applying For: RC, NC, HUB, End Node: " "Preferred Password for the AREAFIX: "
  "Preferred Compression type (Only ZIP or ARJ): ")
labels=(
  "Your BBS's Name: " "Your BBS's Phone Number: " "Your Voice Number: " "Street Address: " "City: " "State: "
  "Your BBS's Maximus Baud Rate: " "Your Frontend Mailer: " "Your Systems Flags: " "Computer Hardware: "
  "Position Applying For: " "Preferred Password for the AREAFIX: " "Preferred Compression type: ")
read -r -n 1 _
printf 'Are you outside the United States? (Y/N) \r\n'
# Only y, Y, n or N answers; any other key is passed over.
while IFS= read -r -n 1 outside && [[ $outside != [yYnN] ]]; do :; done
# The rest of the letter's line is the letter's.
IFS= read -r _
{
  printf 'Ostrivane Number Application. Created using Ostrivane!\r\n'
  printf 'Are you outside the US? %s\r\n' "${outside^^}"
  for i in "${!prompts[@]}"; do
    printf '%s' "${prompts[$i]}" >&3
    IFS= read -r answer
    answer=${answer%$'\r'}
    shown=$answer
    [ "$i" -eq 11 ] && shown=${answer//?/*}
    printf '%s\r\n' "$shown" >&3
    printf '%s%s\r\n' "${labels[$i]}" "$answer"
  done
} 3>&1 > BBSAPP.TXT
printf '%s\r\n' \
  "Remember to rename BBSAPP.TXT to your first 5 letters of your BBS" \
  "For example if your BBS is named Glimt's Funhouse, then rename BBSAPP.TXT" \
  "to GLIMT.TXT, then send it to 1:3614/100" \
  "as soon as possible! The sooner you get the file to us, the sooner" \
  "we will get the echos to you! If you want MAIL NOW, please add the " \
  "AKA '1:3614/999' to your addresses!" \
  "" \
  "Thanks for using Ostrivane!"

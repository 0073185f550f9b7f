#!/usr/bin/env bash
# The built-in addresses are checked at configure time: each address of the
# table is given to the check the build runs, which must take it or stop
# with the reason.
set -uo pipefail
check="$1"
failed=0
while read -r address outcome reason; do
  said="$(cmake -DADDRESS="$address" -P "$check" 2>&1)"
  status=$?
  if [ "$outcome" = takes ] && [ $status -ne 0 ]; then
    echo "refused $address: $said"; failed=1
  elif [ "$outcome" = refuses ] && { [ $status -eq 0 ] || ! grep -qF "$reason" <<<"$said"; }; then
    echo "did not refuse $address with '$reason': $said"; failed=1
  fi
done <<'TABLE'
1:3614/100 takes
65535:65535/65535 takes
1:0/0 takes
2:250/70000 refuses its node 70000 does not fit a packet
70000:1/1 refuses its zone 70000 does not fit a packet
1:65536/1 refuses its net 65536 does not fit a packet
1:0000000001/1 refuses does not fit a packet
0:3614/100 refuses zone 0 is no zone
1:3614 refuses it must be a node address zone:net/node
1:3614/100.1 refuses it must be a node address zone:net/node
TABLE
exit $failed

#!/bin/sh
# Writes a switch file of N slots (default 10000), each with a module: SFP,
# QSFP and QSFP-DD in turn, the default switch's three captures. For the
# scale runs of vantrel-host (time and memory with the table and with
# --status json):
#   bench/scale-switch.sh 10000 > /tmp/scale.json
#   /usr/bin/time -v build/release/vantrel-host --switch /tmp/scale.json --run-for 60 > /dev/null
n=${1:-10000}
db=$(cd "$(dirname "$0")/../examples/modules/sff-db" && pwd)
echo '{ "name": "scale", "slots": ['
i=1
while [ "$i" -le "$n" ]; do
   sep=','
   [ "$i" -eq "$n" ] && sep=''
   case $(( i % 3 )) in
   1) echo "  { \"name\": \"Ethernet$i\", \"kind\": \"sfp\", \"maxPowerW\": 1.5, \"module\": \"$db/37-finisar-corp-ftlx8571d3bcl.hex\" }$sep" ;;
   2) echo "  { \"name\": \"Ethernet$i\", \"kind\": \"qsfp\", \"lanes\": 4, \"maxPowerW\": 3.5, \"module\": \"$db/45-innolight-tr-vc13t-n00.hex\" }$sep" ;;
   0) echo "  { \"name\": \"Ethernet$i\", \"kind\": \"qsfpDd\", \"lanes\": 8, \"speed\": 400, \"maxPowerW\": 12, \"module\": \"$db/54-innolight-t-dp4cnh-n00.hex\" }$sep" ;;
   esac
   i=$(( i + 1 ))
done
echo '] }'

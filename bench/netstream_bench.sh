#!/usr/bin/env bash
# Figures of `tonesentry detect URL` on a private Icecast server on 127.0.0.1:
#   1. detection latency: a key sent (the moment ffmpeg, pacing in real time, has sent that part of
#      the stream) to the key printed, with the default network buffer;
#   2. CPU of monitoring a 128 kbit/s MP3 stream for MINUTES minutes (default 3), scaled to an hour;
#   3. RSS of the monitor after one minute and after one hour of stream fed in accelerated time
#      (the source sends as fast as the server takes it; the monitor analyses faster than real time).
# Usage: bench/netstream_bench.sh BUILD_DIR [latency|cpu|rss|all] [MINUTES]
set -euo pipefail
build=${1:?usage: bench/netstream_bench.sh BUILD_DIR [latency|cpu|rss|all] [MINUTES]}
what=${2:-all}
minutes=${3:-3}
tool=$(cd "$build" && pwd)/cli/tonesentry
work=$(mktemp -d)
chmod 755 "$work"  # the server runs as nobody
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/log" && chmod 777 "$work/log"
cat > "$work/icecast.xml" <<XML
<icecast>
  <limits><clients>8</clients><sources>4</sources><source-timeout>10</source-timeout><burst-size>65536</burst-size><queue-size>104857600</queue-size></limits>
  <authentication><source-password>benchpw</source-password><admin-user>admin</admin-user><admin-password>benchpw</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$work/log</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>nobody</user><group>nogroup</group></changeowner></security>
</icecast>
XML
icecast2 -c "$work/icecast.xml" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
curl -s -o /dev/null "http://127.0.0.1:$port/" || { echo "icecast2 did not start" >&2; cat "$work/log/error.log" >&2; exit 1; }

settings="$work/settings"
mkdir -p "$settings"

# A 20 s loop: one key at 10 s into it, silence around it (128 kbit/s stereo MP3).
"$tool" generate 5 -o "$work/key.wav" >/dev/null
ffmpeg -v error -f lavfi -i anullsrc=r=44100:cl=mono -t 10 "$work/silence.wav"
ffmpeg -v error -i "$work/silence.wav" -i "$work/key.wav" -i "$work/silence.wav" \
  -filter_complex '[0][1][2]concat=n=3:v=0:a=1,pan=stereo|c0=c0|c1=c0,apad=whole_dur=20' -t 20 \
  -c:a libmp3lame -b:a 128k -ar 44100 "$work/loop.mp3"

source_to() {  # MOUNT [ffmpeg input options...]
  local mount=$1; shift
  ffmpeg -v error "$@" -i "$work/loop.mp3" -c copy -f mp3 -content_type audio/mpeg \
    "icecast://source:benchpw@127.0.0.1:$port/$mount" &
  pids+=($!)
  for _ in $(seq 100); do curl -s "http://127.0.0.1:$port/status-json.xsl" | grep -q "/$mount" && return; sleep 0.1; done
}


if [[ $what == latency || $what == all ]]; then
  # The key starts 10 s into each 20 s loop: sent at source start + 10 s + 20 s k.
  start=$(date +%s.%N)
  source_to live.mp3 -re -stream_loop -1
  "$tool" --settings-dir "$settings" detect --format json --duration 65 "http://127.0.0.1:$port/live.mp3" \
    >"$work/latency.json" 2>"$work/latency.err" || true
  python3 - "$work/latency.json" "$start" <<'PY'
import json, sys, datetime
start = float(sys.argv[2])
lat = []
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e.get("event") != "key": continue
    t = datetime.datetime.strptime(e["time"], "%Y-%m-%dT%H:%M:%S.%f%z").timestamp()
    sent = start + 10 + 20 * round((t - start - 10) / 20 - 0.5)
    lat.append(t - sent)
print("latency: keys %d, key sent -> printed: %s s" % (len(lat), ", ".join("%.2f" % l for l in lat)))
PY
fi

if [[ $what == cpu || $what == all ]]; then
  source_to cpu.mp3 -re -stream_loop -1
  seconds=$((minutes * 60))
  /usr/bin/time -f "%U %S %e %M" -o "$work/cpu.time" \
    "$tool" --settings-dir "$settings" detect --duration "$seconds" "http://127.0.0.1:$port/cpu.mp3" \
    >"$work/cpu.keys" 2>"$work/cpu.err" || true
  read -r user sys elapsed maxrss <"$work/cpu.time"
  python3 -c "u,s,e=$user,$sys,$elapsed; print('cpu: %.1f s of CPU in %.0f s monitored = %.2f %% of one core, %.0f s per hour; keys %d; peak RSS %s kB' % (u+s, e, 100*(u+s)/e, 3600*(u+s)/e, $(wc -l <"$work/cpu.keys"), $maxrss))"
fi

if [[ $what == rss || $what == all ]]; then
  # No -re: the source sends as fast as the server takes it; the monitor reads faster than real time.
  source_to fast.mp3 -stream_loop -1
  "$tool" --settings-dir "$settings" detect --format json "http://127.0.0.1:$port/fast.mp3" \
    >"$work/rss.json" 2>"$work/rss.err" &
  pid=$!
  pids+=("$pid")
  stream_seconds() { tail -n 1 "$work/rss.json" 2>/dev/null | python3 -c 'import json,sys; l=sys.stdin.read().strip(); print(int(json.loads(l)["streamSeconds"]) if l else 0)'; }
  rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
  at_minute=""
  for _ in $(seq 7200); do
    s=$(stream_seconds)
    if [[ -z $at_minute && $s -ge 60 ]]; then at_minute=$(rss_kb); echo "rss: after ${s} s of stream: ${at_minute} kB"; fi
    if [[ $s -ge 3600 ]]; then
      at_hour=$(rss_kb); echo "rss: after ${s} s of stream: ${at_hour} kB (difference $((at_hour - at_minute)) kB)"
      break
    fi
    sleep 1
  done
  kill -INT "$pid"; wait "$pid" || true
  grep -c reconnecting "$work/rss.err" | sed 's/^/rss: reconnections during the run: /'
fi

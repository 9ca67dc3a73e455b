# Block averages of pendulum logs in awk: the yardstick that trevolo2212-replay --csv is
# measured against (replay_command_bench). For every block of `compression` data lines it
# prints the log, the number of the line that closed the block, its hour, the averages of
# all eleven fields and of the drive pulse width, and the precession speed with its
# smoothed form. Marker lines ("*" in column 22) are skipped; a line counts up to its 255th
# character; a block carries over from one log to the next.
#
#   awk -v compression=100 -f block_averages.awk LOG... > rows.csv
BEGIN {
  if (compression == "") compression = 100
  n = 0
  previous = 0
  smoothed = 0
  print "File,Line,Hour,Status,TPassCenter,TPassCenterDiff,APeakCenter,TPassRim_1,APeakRim_1," \
        "TPassRim_2,APeakRim_2,AmplitudeFromRim_mm,EllipseShortAxis_mm," \
        "PrecessionAngle_Degrees,DrivePulseWidth,PrecessionSpeed,AvPrecessionSpeed"
}
{
  line = substr($0, 1, 255)
  sub(/\r$/, "", line)
  if (substr(line, 22, 1) == "*") next
  hour = substr(line, 10, 2) + 0
  count = split(substr(line, 24), field, ",")
  for (i = 1; i <= 11; i++) sum[i] += (i <= count ? field[i] : 0)
  status = field[1] + 0
  sum[12] += (int(status / 256) % 2) * 10 + (int(status / 512) % 2) * 20 + (int(status / 4096) % 2) * 40
  if (++n < compression) next
  n = 0
  row = FILENAME "," FNR "," hour
  for (i = 1; i <= 12; i++) {
    average[i] = sum[i] / compression
    row = row "," sprintf("%.17g", average[i])
    sum[i] = 0
  }
  speed = average[11] - previous
  previous = average[11]
  smoothed = 0.7 * smoothed + 0.3 * speed
  print row "," sprintf("%.17g", speed) "," sprintf("%.17g", smoothed)
}

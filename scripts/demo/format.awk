# Turns the output of isql (SET LIST ON, SET ECHO ON) on the demo scripts into
# one line per statement: the statement, or for SELECT expr FROM RDB$DATABASE
# only its expression, beside the answer. Comments pass through as headings.
function show(answer) {
  if (length(left) <= 58) printf "  %-58s -> %s\n", left, answer
  else printf "  %s\n  %58s -> %s\n", left, "", answer
  shown = 1
}
/^--/ {
  if (!in_comment && printed) print ""
  print; in_comment = 1; printed = 1; next
}
{ in_comment = 0 }
collecting || /^(SELECT|select) / {
  line = $0; sub(/^[ \t]+/, "", line)
  stmt = collecting ? stmt " " line : line
  collecting = (stmt !~ /;[ \t]*$/)
  if (!collecting) {
    left = stmt; sub(/;[ \t]*$/, "", left)
    if (left ~ /^SELECT .* FROM RDB\$DATABASE$/) {
      sub(/^SELECT /, "", left); sub(/ FROM RDB\$DATABASE$/, "", left)
    }
    shown = 0; error = ""
  }
  next
}
/^Statement failed/ { error = "error:"; next }
error != "" && NF { error = error " " $0; show(error); error = "x"; next }
NF && left != "" {
  answer = $0; sub(/^[^ ]+ +/, "", answer)
  if (answer == $0) answer = ""
  show(answer); printed = 1
}

# KLayout's width and space checks on a GDS file, for the tests and bench
# scripts that compare them with the native engine.
#   klayout -b -r klayout_checks.rb -rd gds=FILE -rd checks=SPEC -rd out=FILE
# SPEC: checks separated by ";", each "layer,width_um,space_um,bynet" (a
# threshold of 0 is not run). Every edge pair found is written as a line
#   w|s LAYER X1 Y1 X2 Y2 X3 Y3 X4 Y4
# in database units, a line "# layer N: ..." with the time each layer took,
# and last a line "done N" with the count of pairs.
layout = RBA::Layout.new
layout.read($gds)
top = layout.top_cell
raise "the GDS file has no top cell" unless top
lines = []
$checks.split(";").each do |spec|
  number, width, space, bynet = spec.split(",")
  index = layout.find_layer(number.to_i, 0)
  next unless index
  started = Time.now
  region = RBA::Region.new(top.begin_shapes_rec(index))
  by_net = bynet == "1"
  region.enable_properties if by_net
  constraint = by_net ? RBA::Region::DifferentPropertiesConstraint : RBA::Region::IgnoreProperties
  results = []
  # Width across the shape (projection: the edges must face each other, or a
  # round end's chords would read as narrow), space between shapes as the
  # least Euclidean distance, as a fabricator's clearance is.
  if width.to_f > 0
    d = (width.to_f / layout.dbu).round
    same = by_net ? RBA::Region::SamePropertiesConstraint : RBA::Region::IgnoreProperties
    results << ["w", region.width_check(d, false, RBA::Region::Projection, 90, nil, nil, false, false, same)]
  end
  if space.to_f > 0
    d = (space.to_f / layout.dbu).round
    # Not shielded: each pair of shapes is measured as if alone, as a distance
    # between two items is.
    results << ["s", region.isolated_check(d, false, RBA::Region::Euclidian, 90, nil, nil, false,
                                           RBA::Region::NoOppositeFilter, RBA::Region::NoRectFilter, false,
                                           constraint)]
  end
  lines << "# layer #{number}: #{region.count} shapes, checked in #{format('%.2f', Time.now - started)} s"
  results.each do |kind, pairs|
    pairs.each do |ep|
      a = ep.first
      b = ep.second
      lines << [kind, number, a.p1.x, a.p1.y, a.p2.x, a.p2.y, b.p1.x, b.p1.y, b.p2.x, b.p2.y].join(" ")
    end
  end
end
File.open($out, "w") do |f|
  lines.each { |l| f.puts(l) }
  f.puts("done #{lines.count { |l| !l.start_with?('#') }}")
end

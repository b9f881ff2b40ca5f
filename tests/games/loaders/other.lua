print("T: other.lua ran")
return 1

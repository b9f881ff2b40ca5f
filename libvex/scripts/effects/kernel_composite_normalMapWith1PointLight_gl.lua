-- Fill texture 1 is the normal map; the light's position is in texture coordinates.
local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "normalMapWith1PointLight"

kernel.uniformData =
{
    {
        name = "pointLightColor",
        default = { 1, 1, 1, 1 },
        type = "vec4",
        index = 0,
    },
    {
        name = "pointLightPos",
        default = { 1, 0, 0 },
        type = "vec3",
        index = 1,
    },
    {
        name = "ambientLightIntensity",
        default = 0,
        type = "scalar",
        index = 2,
    },
    {
        name = "attenuationFactors",
        default = { 0.4, 3, 20 },
        type = "vec3",
        index = 3,
    },
}

kernel.vertex =
[[
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    return position;
}
]]

kernel.fragment =
[[
uniform P_COLOR vec4 u_UserData0;
uniform P_NORMAL vec3 u_UserData1;
uniform P_COLOR float u_UserData2;
uniform P_NORMAL vec3 u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 blend = texture2D( u_FillSampler1, texCoord );
    P_NORMAL vec3 normal = normalize( blend.rgb * 2.0 - 1.0 );
    P_NORMAL vec3 toLight = u_UserData1 - vec3( texCoord, 0.0 );
    P_NORMAL float d = length( toLight );
    P_COLOR float attenuation = 1.0 / max( u_UserData3.x + u_UserData3.y * d + u_UserData3.z * d * d, 0.00001 );
    P_COLOR float diffuse = max( dot( normal, toLight / max( d, 0.00001 ) ), 0.0 ) * attenuation;
    P_COLOR vec3 light = u_UserData0.rgb * u_UserData0.a * diffuse + u_UserData2;
    return vec4( base.rgb * light, base.a ) * v_ColorScale;
}
]]

return kernel
